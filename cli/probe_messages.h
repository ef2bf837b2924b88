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

// Whether the first or second parameter of a message is an IPv4 address.
enum class AddressParameter { None, First, Second };
AddressParameter addressParameterOf(std::uint32_t id);

// One JSON object on one line: msg, w, l (unsigned decimal) and addr where a parameter is an address.
std::string jsonLine(const Message& message);

// "host not found (error 11001)", or "error N" for a code without a description.
std::string describeError(int code);

}  // namespace qv::cli
