#include "reports/error_catalogue.h"

#include "common/integer_text.h"

namespace qv::reports {

std::int32_t codeValue(const std::string& text) { return leadingInteger(text, 0); }

ErrorCatalogue& ErrorCatalogue::instance() {
  static ErrorCatalogue catalogue;
  return catalogue;
}

bool ErrorCatalogue::open(const std::filesystem::path& path) {
  if (document_) return true;
  return take(xml::Document::loadFile(path));
}

bool ErrorCatalogue::openText(std::string_view text) {
  if (document_) return true;
  return take(xml::Document::loadText(text));
}

bool ErrorCatalogue::take(std::unique_ptr<xml::Document> document) {
  if (!document) return false;
  document_ = std::move(document);
  xml::Node root = document_->selectRoot("root");
  if (!root) return false;
  const std::pair<const char*, std::string*> texts[] = {
      {"helpnosol", &helpNoSolutions_}, {"helphassol", &helpHasSolutions_}, {"solutionsprompt", &solutionsPrompt_}};
  for (const auto& [name, into] : texts) {
    xml::Node node = root.selectChild(name);
    if (!node) return false;  // the document stays for lookups
    *into = node.text();
  }
  return true;
}

bool ErrorCatalogue::lookup(std::int32_t code, ErrorEntry& entry) const {
  if (!document_) return false;
  xml::Node root = document_->selectRoot("root");
  if (!root) return false;
  xml::Node element;
  for (xml::Node node = root.selectChild("error"); node; node = node.nextSibling()) {
    const auto codeText = node.attribute("code");  // none for text, comments, or no attribute
    if (!codeText) return false;
    if (codeValue(*codeText) == code) {
      element = node;
      break;
    }
  }
  if (!element) return false;
  entry.found = true;
  entry.code = codeValue(*element.attribute("code"));
  const auto shortText = element.attribute("short");
  if (!shortText) return false;
  entry.shortText = *shortText;
  xml::Node description = element.selectChild("description");
  if (!description) return false;
  entry.description = description.text();
  for (xml::Node solution = element.selectChild("solution"); solution; solution = solution.nextSibling()) {
    const auto title = solution.attribute("short");
    if (!title) return false;  // keeps what was appended so far
    entry.solutions.emplace_back(*title, solution.text());
  }
  return true;
}

ErrorEntry ErrorCatalogue::entryFor(std::int32_t code) const {
  ErrorEntry entry;
  if (lookup(code, entry)) return entry;
  // What the failed read stored stays unless code 0's entry replaces it; its solutions go.
  entry.solutions.clear();
  lookup(0, entry);
  entry.code = code;
  return entry;
}

}  // namespace qv::reports
