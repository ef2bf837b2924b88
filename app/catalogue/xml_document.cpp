#include "xml_document.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <mutex>

#include "common/regular_file.h"
#include "common/utf8_text.h"

namespace qv::xml {
namespace {

// Nothing the program parses may pull in another resource: every external entity or DTD that
// a parser or a stylesheet asks for is refused.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void ignoreMessage(void*, const char*, ...) {}

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
    // Failures are returned to the callers, which decide what the user sees; nothing is printed.
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
    xmlThrDefSetGenericErrorFunc(nullptr, ignoreMessage);  // and on threads made later
    xsltSetGenericErrorFunc(nullptr, ignoreMessage);
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    for (auto option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
      xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    xsltSetDefaultSecurityPrefs(prefs);  // kept for the process's life
  });
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                              XML_PARSE_NOWARNING;

// A document type declaration is where entities are declared: none of our documents has one, so
// the parse stops at the first sign of it, before any entity could be expanded.
void refuseDocumentType(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* context = static_cast<xmlParserCtxtPtr>(user);
  *static_cast<bool*>(context->_private) = true;
  xmlStopParser(context);
}

std::string parseProblem(xmlParserCtxtPtr context) {
  const xmlError* error = xmlCtxtGetLastError(context);
  std::string message = error && error->message ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (message.empty()) return "not well-formed XML";
  return "not well-formed XML (line " + std::to_string(error->line) + ": " + message + ")";
}

const xmlChar* x(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string fromXml(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }
std::string_view fromXmlView(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

}  // namespace

bool isXmlText(std::string_view text) {
  return forEachCodePoint(
      text, [](char32_t c) { return c >= 0x20 ? (c < 0xFFFE) || c >= 0x10000 : c == 0x9 || c == 0xA || c == 0xD; });
}

bool Node::isElement() const { return node_ != nullptr && node_->type == XML_ELEMENT_NODE; }

std::string Node::name() const { return node_ ? fromXml(node_->name) : std::string(); }

Node Node::selectChild(std::string_view name) const {
  if (!node_) return {};
  for (xmlNode* child = node_->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && fromXml(child->name) == name) return Node(child);
  return {};
}

Node Node::nextSibling() const { return node_ ? Node(node_->next) : Node(); }

std::optional<std::string> Node::attribute(std::string_view name) const {
  if (!isElement()) return std::nullopt;
  for (xmlAttr* attr = node_->properties; attr; attr = attr->next) {
    if (fromXmlView(attr->name) != name) continue;
    // The usual value is one text node: read it where it lies.
    if (attr->children && !attr->children->next && attr->children->type == XML_TEXT_NODE)
      return fromXml(attr->children->content);
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
    std::string result = fromXml(value);
    xmlFree(value);
    return result;
  }
  return std::nullopt;
}

std::string Node::text() const {
  if (!node_) return {};
  xmlChar* content = xmlNodeGetContent(node_);
  std::string result = fromXml(content);
  xmlFree(content);
  return result;
}

bool Node::addAttribute(std::string_view name, std::string_view value) {
  if (!isElement() || !isXmlText(name) || !isXmlText(value)) return false;
  return xmlNewProp(node_, x(std::string(name)), x(std::string(value))) != nullptr;  // appends
}

bool Node::appendChild(Node child) { return node_ && child && xmlAddChild(node_, child.node_) != nullptr; }

void Node::discard() {
  if (node_ && !node_->parent) xmlFreeNode(node_);
  node_ = nullptr;
}

bool Node::appendText(std::string_view text) {
  if (!node_ || !isXmlText(text)) return false;
  const std::string copy(text);
  xmlNode* textNode = xmlNewText(x(copy));
  return textNode && xmlAddChild(node_, textNode) != nullptr;
}

Document::~Document() {
  if (doc_) xmlFreeDoc(doc_);
}

xmlDoc* Document::release() {
  xmlDoc* doc = doc_;
  doc_ = nullptr;
  return doc;
}

std::unique_ptr<Document> Document::create() {
  initialiseOnce();
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  return doc ? std::unique_ptr<Document>(new Document(doc)) : nullptr;
}

std::unique_ptr<Document> Document::loadFile(const std::filesystem::path& path, LoadProblem* problem) {
  // Read here and parse from memory: the parser itself never opens anything.
  FileRead file = readRegularFile(path, kMaxDocumentBytes);
  if (!file.bytes) {
    if (problem) *problem = {file.error, file.missing};
    return nullptr;
  }
  return loadText(*file.bytes, problem);
}

std::unique_ptr<Document> Document::loadText(std::string_view text, LoadProblem* problem) {
  initialiseOnce();
  const auto failed = [&](std::string reason) {
    if (problem) *problem = {std::move(reason), false};
    return nullptr;
  };
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return failed("too large");
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return failed("out of memory");
  bool documentType = false;
  context->_private = &documentType;
  context->sax->internalSubset = refuseDocumentType;
  xmlDoc* doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
  const bool wellFormed = context->wellFormed != 0 && !documentType;
  std::string reason;
  if (documentType) {
    reason = "has a document type declaration (DOCTYPE), which this file may not have";
  } else if (!doc || !wellFormed) {
    reason = parseProblem(context);
  }
  xmlFreeParserCtxt(context);
  if (doc && !wellFormed) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  if (!doc) return failed(reason.empty() ? "not well-formed XML" : reason);
  return std::unique_ptr<Document>(new Document(doc));
}

Node Document::selectRoot(std::string_view name) const {
  Node root = this->root();
  return root && root.name() == name ? root : Node();
}

Node Document::root() const { return Node(xmlDocGetRootElement(doc_)); }

Node Document::createElement(std::string_view name) {
  return Node(xmlNewDocNode(doc_, nullptr, x(std::string(name)), nullptr));
}

bool Document::setRoot(Node element) {
  if (!element.isElement()) return false;
  xmlNode* old = xmlDocSetRootElement(doc_, element.raw());
  if (old && old != element.raw()) xmlFreeNode(old);
  return true;
}

std::string Document::toText() const {
  std::string text;
  // Straight into the string: a buffer grown by doubling would make the allocator tidy up its
  // small free blocks at every step, which for a large catalogue costs more than the writing.
  xmlSaveCtxtPtr save = xmlSaveToIO(
      [](void* context, const char* bytes, int length) {
        static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
        return length;
      },
      nullptr, &text, "UTF-8", XML_SAVE_NO_DECL);
  if (!save) return {};
  xmlSaveDoc(save, doc_);
  xmlSaveClose(save);
  return text;
}

bool Document::save(const std::filesystem::path& path, std::string* error) const {
  const std::string text = toText();
  if (text.empty()) {
    if (error) *error = "the document is empty";
    return false;
  }
  return replaceFile(path, text, error);
}

Stylesheet::~Stylesheet() { xsltFreeStylesheet(sheet_); }

std::unique_ptr<Stylesheet> Stylesheet::fromText(std::string_view text) {
  auto document = Document::loadText(text);
  if (!document) return nullptr;
  xsltStylesheetPtr sheet = xsltParseStylesheetDoc(document->raw());
  if (!sheet) return nullptr;  // the document is still ours and goes with `document`
  document->release();         // the stylesheet owns it now
  return std::unique_ptr<Stylesheet>(new Stylesheet(sheet));
}

std::optional<std::string> Stylesheet::apply(const Document& document) const {
  initialiseOnce();
  xsltTransformContextPtr context = xsltNewTransformContext(sheet_, document.raw());
  if (!context) return std::nullopt;
  xsltSecurityPrefsPtr prefs = xsltGetDefaultSecurityPrefs();
  xsltSetCtxtSecurityPrefs(prefs, context);
  xmlDoc* result = xsltApplyStylesheetUser(sheet_, document.raw(), nullptr, nullptr, nullptr, context);
  const bool failed = context->state != XSLT_STATE_OK;
  xsltFreeTransformContext(context);
  if (!result || failed) {
    if (result) xmlFreeDoc(result);
    return std::nullopt;
  }
  xmlChar* bytes = nullptr;
  int length = 0;
  const int status = xsltSaveResultToString(&bytes, &length, result, sheet_);
  xmlFreeDoc(result);
  if (status != 0) return std::nullopt;
  std::string text(bytes ? reinterpret_cast<const char*>(bytes) : "", static_cast<std::size_t>(length));
  xmlFree(bytes);
  return text;
}

}  // namespace qv::xml
