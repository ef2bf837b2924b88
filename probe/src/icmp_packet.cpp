#include "icmp_packet.h"

#include <algorithm>
#include <cstring>

namespace qv::probe {
namespace {

void putBig16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void putBig32(std::uint8_t* at, std::uint32_t value) {
  putBig16(at, static_cast<std::uint16_t>(value >> 16));
  putBig16(at + 2, static_cast<std::uint16_t>(value));
}

std::uint16_t big16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kIcmpHeader = 8;
constexpr std::uint8_t kProtocolIcmp = 1;

// The length of an IPv4 header at `at`, 0 when it is not one or does not fit in `size`.
std::size_t ipHeaderLength(const std::uint8_t* at, std::size_t size) {
  if (size < kIpHeader || (at[0] >> 4) != 4) return 0;
  const std::size_t length = (at[0] & 0x0Fu) * 4u;
  return length >= kIpHeader && length <= size ? length : 0;
}

}  // namespace

std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (i < length) sum += static_cast<std::uint32_t>(data[i] << 8);  // odd byte padded with zero
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> buildEchoMessage(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                           std::uint32_t word, std::size_t length) {
  std::vector<std::uint8_t> message(std::max(length, kIcmpMessageLength), 0x01);
  std::fill_n(message.begin(), kIcmpMessageLength, 0);
  message[0] = type;
  putBig16(&message[4], identifier);
  putBig16(&message[6], sequence);
  putBig32(&message[8], word);
  putBig16(&message[2], internetChecksum(message.data(), message.size()));
  return message;
}

std::uint32_t ReceivedPacket::word(std::size_t offset) const {
  if (offset + 4 > icmp.size()) return 0;
  return static_cast<std::uint32_t>(icmp[offset]) << 24 | static_cast<std::uint32_t>(icmp[offset + 1]) << 16 |
         static_cast<std::uint32_t>(icmp[offset + 2]) << 8 | icmp[offset + 3];
}

std::uint32_t ReceivedPacket::sourceAddress() const {
  std::uint32_t address;
  std::memcpy(&address, &ipHeader[12], sizeof address);
  return address;
}

ReceivedPacket parseReceived(const std::uint8_t* packet, std::size_t size) {
  ReceivedPacket received;
  if (packet == nullptr) return received;
  std::memcpy(received.ipHeader.data(), packet, std::min(size, received.ipHeader.size()));
  const std::size_t headerLength = (received.ipHeader[0] & 0x0Fu) * 4u;
  const auto totalLength = static_cast<std::uint16_t>(received.ipHeader[2] << 8 | received.ipHeader[3]);
  received.icmpLength = static_cast<std::uint16_t>(totalLength - headerLength);
  if (headerLength < size) {
    const std::size_t available = size - headerLength;
    const std::size_t take = std::min({static_cast<std::size_t>(received.icmpLength), received.icmp.size(), available});
    std::memcpy(received.icmp.data(), packet + headerLength, take);
  }
  return received;
}

std::size_t wrapInIpHeader(const std::uint8_t* icmp, std::size_t icmpSize, std::uint32_t sourceNetworkOrder,
                           std::uint8_t* out, std::size_t outSize) {
  constexpr std::size_t kHeader = 20;
  if (outSize < kHeader || icmpSize > outSize - kHeader || kHeader + icmpSize > 0xFFFF) return 0;
  std::memset(out, 0, kHeader);
  out[0] = 0x45;
  putBig16(out + 2, static_cast<std::uint16_t>(kHeader + icmpSize));
  out[8] = 64;  // time-to-live; unknown here and never read
  out[9] = 1;   // ICMP
  std::memcpy(out + 12, &sourceNetworkOrder, sizeof sourceNetworkOrder);
  if (icmpSize != 0) std::memcpy(out + kHeader, icmp, icmpSize);
  return kHeader + icmpSize;
}

std::optional<EchoAnswer> echoAnswer(const std::uint8_t* packet, std::size_t size) {
  if (packet == nullptr) return std::nullopt;
  const std::size_t header = ipHeaderLength(packet, size);
  if (header == 0 || packet[9] != kProtocolIcmp || size - header < kIcmpHeader) return std::nullopt;
  const std::uint8_t* icmp = packet + header;
  EchoAnswer answer;
  std::memcpy(&answer.source, packet + 12, sizeof answer.source);
  switch (icmp[0]) {
    case kIcmpEchoReply:
      answer.kind = EchoAnswer::Kind::Reply;
      answer.identifier = big16(icmp + 4);
      answer.sequence = big16(icmp + 6);
      return answer;
    case kIcmpTimeExceeded: answer.kind = EchoAnswer::Kind::TimeExceeded; break;
    case kIcmpUnreachable: answer.kind = EchoAnswer::Kind::Unreachable; break;
    default: return std::nullopt;
  }
  const std::uint8_t* quoted = icmp + kIcmpHeader;
  const std::size_t quotedSize = size - header - kIcmpHeader;
  const std::size_t quotedHeader = ipHeaderLength(quoted, quotedSize);
  if (quotedHeader == 0 || quoted[9] != kProtocolIcmp || quotedSize - quotedHeader < kIcmpHeader) return std::nullopt;
  const std::uint8_t* request = quoted + quotedHeader;
  if (request[0] != kIcmpEchoRequest) return std::nullopt;
  answer.identifier = big16(request + 4);
  answer.sequence = big16(request + 6);
  std::memcpy(&answer.quotedDestination, quoted + 16, sizeof answer.quotedDestination);
  return answer;
}

std::size_t wrapIcmpError(std::uint8_t type, std::uint8_t code, const std::uint8_t* quotedIcmp, std::size_t quotedSize,
                          std::uint32_t quotedDestination, std::uint32_t offender, std::uint8_t* out,
                          std::size_t outSize) {
  constexpr std::size_t kFixed = kIcmpHeader + kIpHeader;
  if (quotedSize > kMaxDatagram || kIpHeader + kFixed + quotedSize > outSize ||
      (quotedSize != 0 && quotedIcmp == nullptr))
    return 0;
  std::uint8_t icmp[kFixed + kMaxDatagram] = {type, code};
  std::uint8_t* quoted = icmp + kIcmpHeader;
  quoted[0] = 0x45;
  putBig16(quoted + 2, static_cast<std::uint16_t>(kIpHeader + quotedSize));
  quoted[8] = 1;  // time-to-live; unknown here and never read
  quoted[9] = kProtocolIcmp;
  std::memcpy(quoted + 16, &quotedDestination, sizeof quotedDestination);
  if (quotedSize != 0) std::memcpy(icmp + kFixed, quotedIcmp, quotedSize);
  return wrapInIpHeader(icmp, kFixed + quotedSize, offender, out, outSize);
}

}  // namespace qv::probe
