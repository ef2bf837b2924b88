#include "error_prompt.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "engine/provider_worker.h"
#include "terminal_text.h"

namespace qv::cli {
namespace {

constexpr const char* kAnswerPrompt = "[r]estart, [s]kip this provider or [c]ontinue? ";

// The catalogue's texts are written for a page; on a terminal their markup goes, and control
// characters are written as escapes.
std::string plain(const std::string& html) {
  static const std::regex kTags("<[^>]*>");
  return terminalText(std::regex_replace(html, kTags, ""));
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

std::optional<int> answerOf(const std::string& line) {
  if (line == "r" || line == "restart") return engine::kAnswerRestart;
  if (line == "s" || line == "skip") return engine::kAnswerSkip;
  if (line.empty() || line == "c" || line == "continue") return engine::kAnswerContinue;
  return std::nullopt;
}

int readAnswer(std::istream& in, std::ostream& out) {
  for (;;) {
    out << kAnswerPrompt << std::flush;
    std::string line;
    if (!std::getline(in, line)) return engine::kAnswerContinue;
    if (auto answer = answerOf(line)) return *answer;
  }
}

std::optional<int> readAnswerUnlessInterrupted(int inFd, int interruptFd, std::ostream& out) {
  for (;;) {
    out << kAnswerPrompt << std::flush;
    std::string line;
    for (;;) {
      pollfd fds[2] = {{interruptFd, POLLIN, 0}, {inFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return engine::kAnswerContinue;
      }
      if (fds[0].revents != 0) return std::nullopt;
      char c = 0;
      const ssize_t got = read(inFd, &c, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return engine::kAnswerContinue;  // the end of the input, as readAnswer
      if (c == '\n') break;
      line += c;
    }
    if (auto answer = answerOf(line)) return *answer;
  }
}

}  // namespace qv::cli
