#include "icmpv6_packet.h"

#include <algorithm>
#include <cstring>

#include "icmp_packet.h"

namespace qv::probe {
namespace {

constexpr std::size_t kIcmpHeader = 8;
constexpr std::size_t kIpv6Header = 40;
constexpr std::uint8_t kNextHeaderIcmpv6 = 58;

// ICMPv4 types of the same meaning; the codes stay as they are (only the type is ever read).
std::uint8_t ipv4TypeOf(std::uint8_t type6) {
  switch (type6) {
    case kIcmpv6EchoReply: return kIcmpEchoReply;
    case kIcmpv6EchoRequest: return kIcmpEchoRequest;
    case kIcmpv6TimeExceeded: return kIcmpTimeExceeded;
    case kIcmpv6Unreachable: return kIcmpUnreachable;
    default: return kIcmpUnknownType;
  }
}

}  // namespace

std::vector<std::uint8_t> buildEcho6Message(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                            std::uint32_t word, std::size_t length) {
  auto message = buildEchoMessage(type, identifier, sequence, word, length);
  message[2] = message[3] = 0;
  return message;
}

std::optional<in6_addr> quotedDestination6(const std::uint8_t* icmp6, std::size_t size) {
  if (icmp6 == nullptr || size < kIcmpHeader + kIpv6Header) return std::nullopt;
  if (icmp6[0] != kIcmpv6Unreachable && icmp6[0] != kIcmpv6TimeExceeded) return std::nullopt;
  const std::uint8_t* quoted = icmp6 + kIcmpHeader;
  if ((quoted[0] >> 4) != 6) return std::nullopt;
  in6_addr destination;
  std::memcpy(&destination, quoted + 24, sizeof destination);
  return destination;
}

std::size_t translateIcmpv6Error(std::uint8_t type6, std::uint8_t code, const std::uint8_t* request6,
                                 std::size_t requestSize, std::uint32_t quotedToken, std::uint32_t offenderToken,
                                 std::uint8_t* out, std::size_t outSize) {
  if (requestSize > kMaxDatagram || (requestSize != 0 && request6 == nullptr)) return 0;
  std::uint8_t request[kMaxDatagram];
  if (requestSize != 0) std::memcpy(request, request6, requestSize);
  if (requestSize != 0) request[0] = ipv4TypeOf(request[0]);
  const std::uint8_t type = ipv4TypeOf(type6);
  if (type != kIcmpTimeExceeded && type != kIcmpUnreachable) return 0;
  return wrapIcmpError(type, code, request, requestSize, quotedToken, offenderToken, out, outSize);
}

std::size_t translateIcmpv6(const std::uint8_t* icmp6, std::size_t size, std::uint32_t sourceToken,
                            std::uint32_t quotedToken, std::uint8_t* out, std::size_t outSize) {
  if (icmp6 == nullptr || size < kIcmpHeader || size > kMaxDatagram) return 0;
  const std::uint8_t type = ipv4TypeOf(icmp6[0]);
  if (type == kIcmpTimeExceeded || type == kIcmpUnreachable) {
    // The quote: the IPv6 header of our request, then its ICMPv6 part; an extension header or
    // another protocol in between is no request of ours.
    if (size < kIcmpHeader + kIpv6Header || (icmp6[kIcmpHeader] >> 4) != 6 ||
        icmp6[kIcmpHeader + 6] != kNextHeaderIcmpv6) {
      const std::uint8_t unknown[kIcmpHeader] = {kIcmpUnknownType};
      return wrapInIpHeader(unknown, sizeof unknown, sourceToken, out, outSize);
    }
    const std::size_t offset = kIcmpHeader + kIpv6Header;
    return translateIcmpv6Error(icmp6[0], icmp6[1], icmp6 + offset, size - offset, quotedToken, sourceToken, out,
                                outSize);
  }
  std::uint8_t message[kMaxDatagram];
  std::memcpy(message, icmp6, size);
  message[0] = type;
  return wrapInIpHeader(message, size, sourceToken, out, outSize);
}

}  // namespace qv::probe
