// How the command line shows the probes' messages: names, JSON lines and address texts.
#pragma once

#include <cstdint>
#include <string>

#include "qv/platform/types.h"

namespace qv::cli {

// The message's name as the library's header spells it ("PM_RESOLVE_ADDRESS"); empty if unknown.
std::string probeMessageName(std::uint32_t id);

// Dotted text of an IPv4 address held in network byte order.
std::string dottedAddress(std::uint32_t networkOrder);

// Whether the first or second parameter of a message is an IPv4 address, or the text key of an
// IPv6 address.
enum class AddressParameter { None, First, Second, Ipv6First, Ipv6Second };
AddressParameter addressParameterOf(std::uint32_t id);

// One JSON object on one line: msg, w, l (unsigned decimal) and addr where a parameter is an
// address (for an IPv6 one, `ipv6Text` is its text, ProbeListener::addressText(); a trace hop
// without a responder has no addr); the bandwidth result adds what its estimate rests on (kbps,
// atLeast, sizes, slope in µs per byte, fit).
std::string jsonLine(const Message& message, const std::string& ipv6Text = {});

// The bandwidth result as the command line prints it: the figure and what it rests on.
std::string pathcharResultText(const Message& result);

// "host not found (error 11001)", or "error N" for a code without a description.
std::string describeError(int code);

}  // namespace qv::cli
