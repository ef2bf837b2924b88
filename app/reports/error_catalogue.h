// The error catalogue "errors.xml": for each error code a short text, a description and the
// solutions to suggest, and the help texts that go with them. Code 0 stands in for codes the
// catalogue does not list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/xml_document.h"

namespace qv::reports {

struct ErrorEntry {
  std::int32_t code = 0;
  std::string shortText;
  std::string description;
  std::vector<std::pair<std::string, std::string>> solutions;  // (title, detail), in file order
  bool found = false;                                          // an element was read
};

class ErrorCatalogue {
 public:
  // The one catalogue of the process.
  static ErrorCatalogue& instance();

  // Loads once; later calls succeed at once while a document is held.
  bool open(const std::filesystem::path& path);
  bool openText(std::string_view text);

  // Reads the entry of exactly this code.
  bool lookup(std::int32_t code, ErrorEntry& entry) const;
  // The entry to show for a code: its own, else code 0's under the requested code. `found` is
  // false when neither exists.
  ErrorEntry entryFor(std::int32_t code) const;

  const std::string& helpWithoutSolutions() const { return helpNoSolutions_; }
  const std::string& helpWithSolutions() const { return helpHasSolutions_; }
  const std::string& solutionsPrompt() const { return solutionsPrompt_; }

 private:
  bool take(std::unique_ptr<xml::Document> document);

  std::unique_ptr<xml::Document> document_;
  std::string helpNoSolutions_, helpHasSolutions_, solutionsPrompt_;
};

// The leading decimal integer of a code text; 0 without digits.
std::int32_t codeValue(const std::string& text);

}  // namespace qv::reports
