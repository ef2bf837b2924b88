// -4 / -6: which address families a name is resolved to, as ping and traceroute take them. The
// setting addressFamily in settings.ini (any, 4 or 6) chooses for every command without either.
#pragma once

#include <optional>

#include "command_line.h"
#include "qv/platform/probe_mode.h"

namespace qv::cli {

inline constexpr const char* kIpv4Flag = "-4";
inline constexpr const char* kIpv6Flag = "-6";
// A macro, so that the commands' usage texts can take it in as one literal.
#define QV_CLI_FAMILY_HELP                                                                    \
  "  -4, -6         resolve names to IPv4 or to IPv6 addresses only (default: both, or the\n" \
  "                 setting addressFamily=any|4|6 in settings.ini)\n"

// The families chosen; empty when both flags were given (a usage error).
std::optional<ResolveFamilies> familiesChosen(const ParsedArguments& parsed);

// Sets the calling thread's families as chosen; false, setting nothing, when both flags were
// given.
bool applyFamilies(const ParsedArguments& parsed);

inline constexpr const char* kFamiliesExclusive = "-4 and -6 exclude each other";

}  // namespace qv::cli
