// The socket probes take a dotted IPv4 address or an IPv6 literal; a name given on the command
// line is resolved first, through the probe library's own look-up, to the calling thread's
// families.
#pragma once

#include <optional>
#include <string>

namespace qv::cli {

class ProbeListener;

// The address of HOST (its first address, of either family, when it is a name); empty, after printing why,
// when it has none.
std::optional<std::string> resolveTarget(const std::string& host, ProbeListener& listener);

}  // namespace qv::cli
