// A failed stage put to the user on the terminal: the error catalogue's texts and numbered
// solutions, then restart, skip this provider or continue.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "reports/error_catalogue.h"

namespace qv::cli {

// The question as the terminal shows it.
std::string errorQuestion(const reports::ErrorEntry& entry, const reports::ErrorCatalogue& catalogue);

// Reads answers until one is understood: r/restart 125, s/skip 126, c/continue (or an empty
// line, or the end of input) 127.
int readAnswer(std::istream& in, std::ostream& out);

}  // namespace qv::cli
