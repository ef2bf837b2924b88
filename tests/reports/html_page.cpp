#include "html_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cctype>
#include <memory>

namespace qv::test {
namespace {

struct XPathResult {
  xmlXPathContextPtr context = nullptr;
  xmlXPathObjectPtr object = nullptr;
  ~XPathResult() {
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(context);
  }
  std::vector<xmlNodePtr> nodes() const {
    std::vector<xmlNodePtr> result;
    if (object && object->nodesetval)
      for (int i = 0; i < object->nodesetval->nodeNr; ++i) result.push_back(object->nodesetval->nodeTab[i]);
    return result;
  }
};

std::unique_ptr<XPathResult> evaluate(xmlDocPtr doc, const std::string& xpath, xmlNodePtr from = nullptr) {
  auto result = std::make_unique<XPathResult>();
  if (!doc) return result;
  result->context = xmlXPathNewContext(doc);
  if (from) result->context->node = from;
  result->object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), result->context);
  return result;
}

std::string contentOf(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return collapseWhiteSpace(text);
}

}  // namespace

std::string collapseWhiteSpace(const std::string& text) {
  std::string out;
  bool blank = false;
  for (unsigned char c : text) {
    if (std::isspace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

HtmlPage::HtmlPage(const std::string& html)
    : doc_(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                          HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING)) {}

HtmlPage::~HtmlPage() {
  if (doc_) xmlFreeDoc(doc_);
}

std::vector<std::string> HtmlPage::texts(const std::string& xpath) const {
  std::vector<std::string> result;
  for (xmlNodePtr node : evaluate(doc_, xpath)->nodes()) result.push_back(contentOf(node));
  return result;
}

std::string HtmlPage::text(const std::string& xpath) const {
  const auto all = texts(xpath);
  return all.empty() ? std::string() : all.front();
}

std::size_t HtmlPage::count(const std::string& xpath) const { return evaluate(doc_, xpath)->nodes().size(); }

std::string HtmlPage::colour(const std::string& xpath) const {
  std::string style = text("(" + xpath + ")[1]/@style");
  for (char& c : style) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = style.find("color:");
  if (at == std::string::npos) return {};
  std::string value = collapseWhiteSpace(style.substr(at + 6));
  return value.substr(0, value.find(';'));
}

std::vector<HtmlPage::Table> HtmlPage::tables() const {
  std::vector<Table> result;
  for (xmlNodePtr table : evaluate(doc_, "//table")->nodes()) {
    Table rows;
    for (xmlNodePtr row : evaluate(doc_, "./tr | ./tbody/tr", table)->nodes()) {
      std::vector<std::string> cells;
      for (xmlNodePtr cell : evaluate(doc_, "./th | ./td", row)->nodes()) cells.push_back(contentOf(cell));
      rows.push_back(cells);
    }
    result.push_back(rows);
  }
  return result;
}

HtmlPage::Table HtmlPage::tableWithHeadings(const std::vector<std::string>& headings) const {
  for (const Table& table : tables())
    if (!table.empty() && table.front() == headings) return table;
  return {};
}

}  // namespace qv::test
