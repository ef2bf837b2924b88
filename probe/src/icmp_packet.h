// ICMP messages: building the echo request every ICMP probe sends, and taking received
// datagrams apart. Pure functions; nothing here touches a socket.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::probe {

inline constexpr std::uint8_t kIcmpEchoReply = 0;
inline constexpr std::uint8_t kIcmpUnreachable = 3;
inline constexpr std::uint8_t kIcmpEchoRequest = 8;
inline constexpr std::uint8_t kIcmpTimeExceeded = 11;
inline constexpr std::uint8_t kIcmpTimestamp = 13;
inline constexpr std::uint8_t kIcmpTimestampReply = 14;

inline constexpr std::size_t kIcmpMessageLength = 20;  // 8-byte header, a data word, 8 zero bytes
inline constexpr std::size_t kMaxDatagram = 1500;

// RFC 1071 over the bytes as they lie in memory; the result is stored high byte first.
std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length);

// The 20-byte message, placed at the start of max(length, 20) bytes whose rest is 0x01, with the
// identifier, sequence number and word in network byte order and the checksum over everything.
std::vector<std::uint8_t> buildEchoMessage(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                           std::uint32_t word, std::size_t length = kIcmpMessageLength);

// What is kept of one received IPv4 datagram: its first 20 bytes and the first (at most 20)
// bytes of its ICMP part, both as received.
struct ReceivedPacket {
  std::array<std::uint8_t, 20> ipHeader{};
  std::array<std::uint8_t, 20> icmp{};
  std::uint16_t icmpLength = 0;  // total length minus header length, as the header claims

  std::uint8_t type() const { return icmp[0]; }
  std::uint16_t identifier() const { return static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]); }
  std::uint16_t sequence() const { return static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]); }
  // A 32-bit word of the ICMP part in host order (the timestamps at 8, 12 and 16).
  std::uint32_t word(std::size_t offset) const;
  // The sender, in network byte order.
  std::uint32_t sourceAddress() const;
};

// Takes a whole datagram apart. The lengths come from its header, but nothing is read beyond
// the `size` bytes actually received, whatever the header claims.
ReceivedPacket parseReceived(const std::uint8_t* packet, std::size_t size);

// Datagram ICMP sockets deliver the ICMP message without its IP header; this puts a minimal
// header (version 4, length, protocol ICMP, the sender) in front, so that one parser serves both
// kinds of socket. Returns the datagram's length, 0 when it does not fit.
std::size_t wrapInIpHeader(const std::uint8_t* icmp, std::size_t icmpSize, std::uint32_t sourceNetworkOrder,
                           std::uint8_t* out, std::size_t outSize);

// What an answer says about the echo request it answers: an echo reply carries the request's
// identifier and sequence number itself; a time-exceeded or unreachable message quotes the
// request's IP header and the start of its ICMP part.
struct EchoAnswer {
  enum class Kind { Reply, TimeExceeded, Unreachable };
  Kind kind = Kind::Reply;
  std::uint16_t identifier = 0;
  std::uint16_t sequence = 0;
  std::uint32_t source = 0;             // who answered, network byte order
  std::uint32_t quotedDestination = 0;  // where the quoted request went; 0 for a reply
};

// The answer a whole IPv4 datagram holds; empty when it is none of the three kinds, when a
// quoted request is not an ICMP echo request, or when the datagram is too short for what it
// claims. Nothing is read beyond `size` bytes.
std::optional<EchoAnswer> echoAnswer(const std::uint8_t* packet, std::size_t size);

// Datagram ICMP sockets report a time-exceeded or unreachable message as its type and code,
// the answering node, the quoted request's destination and the quoted ICMP bytes; this rebuilds
// the datagram a raw socket would have received (with the quoted IP header reduced to what is
// known), so that one parser serves both kinds of socket. Returns its length, 0 when it does
// not fit.
std::size_t wrapIcmpError(std::uint8_t type, std::uint8_t code, const std::uint8_t* quotedIcmp, std::size_t quotedSize,
                          std::uint32_t quotedDestination, std::uint32_t offender, std::uint8_t* out,
                          std::size_t outSize);

}  // namespace qv::probe
