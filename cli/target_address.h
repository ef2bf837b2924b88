// The socket probes take a dotted IPv4 address; a name given on the command line is resolved
// first, through the probe library's own look-up.
#pragma once

#include <optional>
#include <string>

namespace qv::cli {

class ProbeListener;

// The dotted address of HOST (its first address when it is a name); empty, after printing why,
// when it has none.
std::optional<std::string> resolveTarget(const std::string& host, ProbeListener& listener);

}  // namespace qv::cli
