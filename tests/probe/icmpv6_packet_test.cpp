// ICMPv6 messages translated into the IPv4 datagrams the ICMP probes take apart.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "icmp_packet.h"
#include "icmp_socket.h"
#include "icmpv6_packet.h"

namespace {

using namespace qv::probe;

constexpr std::uint32_t kSource = 0x05000000;  // tokens as the socket gives them
constexpr std::uint32_t kQuoted = 0x01000000;

std::vector<std::uint8_t> errorQuoting(std::uint8_t type, std::uint8_t nextHeader, std::uint8_t quotedType) {
  std::vector<std::uint8_t> m(8 + 40, 0);
  m[0] = type;
  m[8] = 0x60;
  m[8 + 6] = nextHeader;
  in6_addr destination{};
  inet_pton(AF_INET6, "fd71:3::2", &destination);
  std::memcpy(&m[8 + 24], &destination, sizeof destination);
  const auto request = buildEcho6Message(quotedType, 0x1234, 7, 0, 20);
  m.insert(m.end(), request.begin(), request.end());
  return m;
}

std::optional<EchoAnswer> translated(const std::vector<std::uint8_t>& icmp6) {
  std::uint8_t out[kMaxDatagram];
  const std::size_t n = translateIcmpv6(icmp6.data(), icmp6.size(), kSource, kQuoted, out, sizeof out);
  if (n == 0) return std::nullopt;
  return echoAnswer(out, n);
}

TEST(Icmpv6Packet, EchoMessageHasTheIcmpv6TypeAndLeavesTheChecksumToTheKernel) {
  const auto m = buildEcho6Message(kIcmpv6EchoRequest, 0xBEEF, 3, 0, 64);
  ASSERT_EQ(m.size(), 64u);
  EXPECT_EQ(m[0], kIcmpv6EchoRequest);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 0xBE);
  EXPECT_EQ(m[7], 3);
}

TEST(Icmpv6Packet, RepliesAndErrorsBecomeTheirIpv4Kin) {
  auto reply = buildEcho6Message(kIcmpv6EchoReply, 0x1234, 9, 0, 20);
  const auto r = translated(reply);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, EchoAnswer::Kind::Reply);
  EXPECT_EQ(r->identifier, 0x1234);
  EXPECT_EQ(r->sequence, 9);
  EXPECT_EQ(r->source, kSource);

  const struct {
    std::uint8_t type;
    EchoAnswer::Kind kind;
  } errors[] = {{kIcmpv6TimeExceeded, EchoAnswer::Kind::TimeExceeded},
                {kIcmpv6Unreachable, EchoAnswer::Kind::Unreachable}};
  for (const auto& e : errors) {
    const auto m = errorQuoting(e.type, 58, kIcmpv6EchoRequest);
    const auto a = translated(m);
    ASSERT_TRUE(a) << int(e.type);
    EXPECT_EQ(a->kind, e.kind);
    EXPECT_EQ(a->identifier, 0x1234);
    EXPECT_EQ(a->sequence, 7);
    EXPECT_EQ(a->source, kSource);
    EXPECT_EQ(a->quotedDestination, kQuoted);
    const auto destination = quotedDestination6(m.data(), m.size());
    ASSERT_TRUE(destination);
    char text[INET6_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET6, &*destination, text, sizeof text), "fd71:3::2");
  }
}

TEST(Icmpv6Packet, WhatIsNoAnswerToARequestStaysNone) {
  // A quote of something else than an ICMPv6 echo request; neighbour discovery; an echo
  // request; a packet-too-big message; truncated messages.
  EXPECT_FALSE(translated(errorQuoting(kIcmpv6TimeExceeded, 17, kIcmpv6EchoRequest)));
  EXPECT_FALSE(translated(errorQuoting(kIcmpv6TimeExceeded, 58, kIcmpv6EchoReply)));
  EXPECT_FALSE(translated(errorQuoting(kIcmpv6PacketTooBig, 58, kIcmpv6EchoRequest)));
  EXPECT_FALSE(translated(buildEcho6Message(135, 0, 0, 0, 24)));
  EXPECT_FALSE(translated(buildEcho6Message(kIcmpv6EchoRequest, 0x1234, 1, 0, 20)));
  auto shortError = errorQuoting(kIcmpv6TimeExceeded, 58, kIcmpv6EchoRequest);
  shortError.resize(8 + 30);
  EXPECT_FALSE(translated(shortError));
  EXPECT_FALSE(quotedDestination6(shortError.data(), shortError.size()));
  const std::uint8_t tiny[4] = {kIcmpv6EchoReply};
  std::uint8_t out[kMaxDatagram];
  EXPECT_EQ(translateIcmpv6(tiny, sizeof tiny, kSource, kQuoted, out, sizeof out), 0u);
}

TEST(Icmpv6Packet, ErrorQueueReportsBecomeTheirIpv4Kin) {
  const auto request = buildEcho6Message(kIcmpv6EchoRequest, 0x4321, 5, 0, 20);
  std::uint8_t out[kMaxDatagram];
  const std::size_t n = translateIcmpv6Error(kIcmpv6TimeExceeded, 0, request.data(), request.size(), kQuoted, kSource,
                                             out, sizeof out);
  ASSERT_GT(n, 0u);
  const auto a = echoAnswer(out, n);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, EchoAnswer::Kind::TimeExceeded);
  EXPECT_EQ(a->identifier, 0x4321);
  EXPECT_EQ(a->sequence, 5);
  EXPECT_EQ(a->source, kSource);
  EXPECT_EQ(a->quotedDestination, kQuoted);
  EXPECT_EQ(
      translateIcmpv6Error(kIcmpv6PacketTooBig, 0, request.data(), request.size(), kQuoted, kSource, out, sizeof out),
      0u);
}

// The socket's table of address tokens: the destination's first, one per address, and bounded
// whatever a flood of sources brings.
TEST(Icmpv6Packet, AddressTokensStartWithTheDestinationAndStayBounded) {
  CIcmpSocket socket(ReplyTarget{}, "FD71:3:0::2", 1000);
  EXPECT_EQ(socket.DestinationToken(), htonl(1));
  EXPECT_EQ(socket.AddressOfToken(socket.DestinationToken()), "fd71:3::2");
  EXPECT_EQ(socket.AddressOfToken(0), "");
  in6_addr a{};
  inet_pton(AF_INET6, "fd71:1::1", &a);
  const std::uint32_t router = socket.TokenOf(a);
  EXPECT_EQ(router, htonl(2));
  EXPECT_EQ(socket.TokenOf(a), router);
  std::uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) {
    a.s6_addr[14] = static_cast<std::uint8_t>(i >> 8);
    a.s6_addr[15] = static_cast<std::uint8_t>(i);
    a.s6_addr[0] = 0x20;
    last = socket.TokenOf(a);
  }
  EXPECT_EQ(socket.AddressOfToken(last), "") << "past the bound, sources share a token that names none";
  EXPECT_EQ(socket.AddressOfToken(socket.DestinationToken()), "fd71:3::2");
  // An IPv4 destination has no token.
  EXPECT_EQ(CIcmpSocket(ReplyTarget{}, "10.71.3.2", 1000).DestinationToken(), 0u);
}

}  // namespace
