// ICMPv6 messages, translated into the IPv4 datagrams that the ICMP probes already take apart,
// so that one parser, one recognition rule and one bookkeeping serve both families. Pure
// functions; nothing here touches a socket.
//
// An IPv6 address does not fit where an IPv4 datagram holds one: the caller gives each address
// a 32-bit token of its own (CIcmpSocket keeps the table) and the translation carries tokens.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::probe {

inline constexpr std::uint8_t kIcmpv6Unreachable = 1;
inline constexpr std::uint8_t kIcmpv6PacketTooBig = 2;
inline constexpr std::uint8_t kIcmpv6TimeExceeded = 3;
inline constexpr std::uint8_t kIcmpv6EchoRequest = 128;
inline constexpr std::uint8_t kIcmpv6EchoReply = 129;

// The ICMP type a translated message gets when it is none the probes know: no rule matches it.
inline constexpr std::uint8_t kIcmpUnknownType = 0xFF;

// The echo message as buildEchoMessage makes it, with the ICMPv6 type and the checksum left 0:
// over IPv6 the kernel computes it (it covers a pseudo-header this side does not know).
std::vector<std::uint8_t> buildEcho6Message(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                            std::uint32_t word, std::size_t length);

// The destination of the IPv6 packet that an ICMPv6 error message (unreachable, time exceeded)
// quotes; empty for any other message or one too short to hold the quoted header.
std::optional<in6_addr> quotedDestination6(const std::uint8_t* icmp6, std::size_t size);

// The IPv4 datagram an ICMPv4 answer of the same meaning would be: an echo reply keeps its
// identifier, sequence number and data; an unreachable or time-exceeded message quotes an IPv4
// header (destination `quotedToken`) and the quoted request with its type as an IPv4 echo
// request's. `sourceToken` stands for the sender. Any other message becomes one of type
// kIcmpUnknownType. Returns the datagram's length, 0 when it does not fit or the message is
// shorter than an ICMPv6 header.
std::size_t translateIcmpv6(const std::uint8_t* icmp6, std::size_t size, std::uint32_t sourceToken,
                            std::uint32_t quotedToken, std::uint8_t* out, std::size_t outSize);

// The same for what a datagram ICMPv6 socket's error queue reports: the error's ICMPv6 type and
// code, the request it is about (our own ICMPv6 echo request as sent), the request's destination
// and the node that answered, as tokens.
std::size_t translateIcmpv6Error(std::uint8_t type6, std::uint8_t code, const std::uint8_t* request6,
                                 std::size_t requestSize, std::uint32_t quotedToken, std::uint32_t offenderToken,
                                 std::uint8_t* out, std::size_t outSize);

}  // namespace qv::probe
