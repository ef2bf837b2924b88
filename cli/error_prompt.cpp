#include "error_prompt.h"

#include <regex>

#include "engine/test_worker.h"

namespace qv::cli {
namespace {

// The catalogue's texts are written for a page; on a terminal their markup goes.
std::string plain(const std::string& html) {
  static const std::regex kTags("<[^>]*>");
  return std::regex_replace(html, kTags, "");
}

}  // namespace

std::string errorQuestion(const reports::ErrorEntry& entry, const reports::ErrorCatalogue& catalogue) {
  std::string text = "Quorvane has encountered an error number " + std::to_string(entry.code) + ":\n";
  if (!entry.found) return text;
  text += "  " + plain(entry.shortText) + "\n  " + plain(entry.description) + "\n";
  if (entry.solutions.empty()) return text + "  " + plain(catalogue.helpWithoutSolutions()) + "\n";
  text += "  " + plain(catalogue.helpWithSolutions()) + "\n  " + plain(catalogue.solutionsPrompt()) + "\n";
  int n = 1;
  for (const auto& [title, detail] : entry.solutions)
    text += "    " + std::to_string(n++) + ". " + plain(title) + ": " + plain(detail) + "\n";
  return text;
}

int readAnswer(std::istream& in, std::ostream& out) {
  for (;;) {
    out << "[r]estart, [s]kip this provider or [c]ontinue? " << std::flush;
    std::string line;
    if (!std::getline(in, line)) return engine::kAnswerContinue;
    if (line == "r" || line == "restart") return engine::kAnswerRestart;
    if (line == "s" || line == "skip") return engine::kAnswerSkip;
    if (line.empty() || line == "c" || line == "continue") return engine::kAnswerContinue;
  }
}

}  // namespace qv::cli
