// --overlap: the route trace and the port probe keep several requests in flight, posting the
// same messages sooner. The setting overlapProbes in settings.ini chooses the same for every
// command that has the option.
#pragma once

#include "command_line.h"

namespace qv::cli {

inline constexpr const char* kOverlapFlag = "--overlap";
// A macro, so that the commands' usage texts can take it in as one literal.
#define QV_CLI_OVERLAP_HELP                                                                   \
  "  --overlap      keep several connections or time-to-live values in flight at once: the\n" \
  "                 same results, sooner, where ports or hops stay silent (the setting\n"     \
  "                 overlapProbes=1 in settings.ini does the same)\n"

bool overlapChosen(const ParsedArguments& parsed);

}  // namespace qv::cli
