#include "xml_document.h"

#include <fcntl.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>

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

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const xmlChar* x(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string fromXml(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }
std::string_view fromXmlView(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

}  // namespace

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
  if (!isElement()) return false;
  return xmlNewProp(node_, x(std::string(name)), x(std::string(value))) != nullptr;  // appends
}

bool Node::appendChild(Node child) { return node_ && child && xmlAddChild(node_, child.node_) != nullptr; }

bool Node::appendText(std::string_view text) {
  if (!node_) return false;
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

std::unique_ptr<Document> Document::loadFile(const std::filesystem::path& path) {
  // Read here and parse from memory: the parser itself never opens anything.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  if (size < 0) return nullptr;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return nullptr;
  return loadText(bytes);
}

std::unique_ptr<Document> Document::loadText(std::string_view text) {
  initialiseOnce();
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return nullptr;
  xmlDoc* doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
  const bool wellFormed = context->wellFormed != 0;
  xmlFreeParserCtxt(context);
  if (doc && !wellFormed) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return doc ? std::unique_ptr<Document>(new Document(doc)) : nullptr;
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

bool Document::save(const std::filesystem::path& path) const {
  const std::string text = toText();
  if (text.empty()) return false;
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The new file gets the old one's permissions, or the usual ones for a new file.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  bool ok = true;
  for (std::size_t written = 0; ok && written < text.size();) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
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
