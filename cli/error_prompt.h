// A failed stage put to the user on the terminal: the error catalogue's texts and numbered
// solutions, then restart, skip this provider or continue.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "reports/error_catalogue.h"

namespace qv::cli {

// The question as the terminal shows it.
std::string errorQuestion(const reports::ErrorEntry& entry, const reports::ErrorCatalogue& catalogue);

// Reads answers until one is understood: r/restart 125, s/skip 126, c/continue (or an empty
// line, or the end of input) 127.
int readAnswer(std::istream& in, std::ostream& out);

// The answer a line gives; empty when the line is not understood.
std::optional<int> answerOf(const std::string& line);

// As readAnswer, from a descriptor read a byte at a time (so that nothing past the answer's
// line is taken from the input), giving up when `interruptFd` is or becomes readable: empty then.
std::optional<int> readAnswerUnlessInterrupted(int inFd, int interruptFd, std::ostream& out);

}  // namespace qv::cli
