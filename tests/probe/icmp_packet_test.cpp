// Building echo requests and taking received datagrams apart, short and lying ones included.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "icmp_packet.h"

namespace {

using namespace qv::probe;

std::vector<std::uint8_t> datagram(std::uint8_t headerWords, std::uint16_t totalLength, std::vector<std::uint8_t> icmp,
                                   std::size_t actualHeaderBytes = 20) {
  std::vector<std::uint8_t> d(actualHeaderBytes, 0);
  d[0] = static_cast<std::uint8_t>(0x40 | headerWords);
  d[2] = static_cast<std::uint8_t>(totalLength >> 8);
  d[3] = static_cast<std::uint8_t>(totalLength);
  d[12] = 10, d[13] = 0, d[14] = 0, d[15] = 7;
  for (std::uint8_t b : icmp) d.push_back(b);
  return d;
}

// The worked example of RFC 1071 (section 3): the words 0001 f203 f4f5 f6f7 sum to ddf2 in ones'
// complement, so the checksum is its complement, 220d; an odd last byte counts as its high half.
TEST(InternetChecksum, KnownAnswers) {
  const std::uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7, 0x01};
  EXPECT_EQ(internetChecksum(example, 8), 0x220d);
  EXPECT_EQ(internetChecksum(example, 9), 0x210d);
  EXPECT_EQ(internetChecksum(example, 0), 0xffff);
}

TEST(EchoMessage, LayoutAndChecksum) {
  const auto m = buildEchoMessage(kIcmpEchoRequest, 0x1234, 0, 0);
  ASSERT_EQ(m.size(), 20u);
  EXPECT_EQ(m[0], 8);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[4], 0x12);
  EXPECT_EQ(m[5], 0x34);
  // The complement of 0800 + 1234 (every other word is zero), in network order.
  EXPECT_EQ(m[2], 0xe5);
  EXPECT_EQ(m[3], 0xcb);
  for (std::size_t i = 6; i < 20; ++i) EXPECT_EQ(m[i], 0) << i;
  EXPECT_EQ(internetChecksum(m.data(), m.size()), 0) << "a correct checksum sums to zero";

  const auto sized = buildEchoMessage(kIcmpEchoRequest, 0x1234, 0, 0, 97);
  ASSERT_EQ(sized.size(), 97u);
  for (std::size_t i = 20; i < 97; ++i) ASSERT_EQ(sized[i], 0x01) << i;
  EXPECT_EQ(internetChecksum(sized.data(), sized.size()), 0) << "odd length: the last byte is padded";
  EXPECT_EQ(buildEchoMessage(kIcmpEchoRequest, 1, 0, 0, 5).size(), 20u);
}

TEST(ParseReceived, TakesHeaderAndIcmpApart) {
  std::vector<std::uint8_t> reply = {0, 0, 0, 0, 0x12, 0x34, 0, 9, 1, 2, 3, 4};
  const auto d = datagram(5, 32, reply);
  const ReceivedPacket p = parseReceived(d.data(), d.size());
  EXPECT_EQ(p.icmpLength, 12);
  EXPECT_EQ(p.type(), kIcmpEchoReply);
  EXPECT_EQ(p.identifier(), 0x1234);
  EXPECT_EQ(p.sequence(), 9);
  EXPECT_EQ(p.word(8), 0x01020304u);
  EXPECT_EQ(p.sourceAddress(), inet_addr("10.0.0.7"));
}

TEST(ParseReceived, NeverReadsBeyondWhatArrived) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t icmpLength;
  } cases[] = {
      {"header claims more than arrived", datagram(5, 1400, {0, 0, 0, 0, 0xAB, 0xCD}), 1380},
      {"header length beyond the datagram", datagram(15, 100, {}, 20), 40},
      {"total length smaller than the header", datagram(5, 4, {0, 0, 0, 0, 0xAB, 0xCD}),
       static_cast<std::uint16_t>(4 - 20)},
      {"three bytes only", {0x45, 0, 0}, static_cast<std::uint16_t>(-20)},
      {"nothing at all", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the received size, so that a read past it is caught by the sanitizers.
    std::vector<std::uint8_t> exact(c.bytes);
    const ReceivedPacket p = parseReceived(exact.empty() ? nullptr : exact.data(), exact.size());
    EXPECT_EQ(p.icmpLength, c.icmpLength);
  }
  const auto shortOne = datagram(5, 1400, {0, 0, 0, 0, 0xAB, 0xCD});
  const ReceivedPacket p = parseReceived(shortOne.data(), shortOne.size());
  EXPECT_EQ(p.identifier(), 0xABCD);
  for (std::size_t i = 6; i < 20; ++i) EXPECT_EQ(p.icmp[i], 0) << "bytes that never arrived stay zero";
}

TEST(WrapInIpHeader, GivesTheParserWhatARawSocketWould) {
  const auto reply = buildEchoMessage(kIcmpEchoReply, 0x4321, 0, 0);
  std::uint8_t buffer[kMaxDatagram];
  const std::size_t n = wrapInIpHeader(reply.data(), reply.size(), inet_addr("192.0.2.9"), buffer, sizeof buffer);
  ASSERT_EQ(n, 40u);
  const ReceivedPacket p = parseReceived(buffer, n);
  EXPECT_EQ(p.icmpLength, 20);
  EXPECT_EQ(p.identifier(), 0x4321);
  EXPECT_EQ(p.sourceAddress(), inet_addr("192.0.2.9"));
  EXPECT_EQ(wrapInIpHeader(reply.data(), kMaxDatagram, 0, buffer, sizeof buffer), 0u) << "does not fit";
}

// A time-exceeded or unreachable message as a router sends it: its IP header, the ICMP header,
// then the request's IP header and the first bytes of the request.
std::vector<std::uint8_t> icmpError(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                    const char* quotedDestination, std::size_t quotedIcmpBytes = 8) {
  std::vector<std::uint8_t> d(20, 0);
  d[0] = 0x45, d[9] = 1;
  const std::uint32_t router = inet_addr("10.0.0.1");
  std::memcpy(&d[12], &router, 4);
  for (std::uint8_t b : {type, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0},
                         std::uint8_t{0}, std::uint8_t{0}})
    d.push_back(b);
  std::vector<std::uint8_t> quoted(20, 0);
  quoted[0] = 0x45, quoted[8] = 1, quoted[9] = 1;
  const std::uint32_t to = inet_addr(quotedDestination);
  std::memcpy(&quoted[16], &to, 4);
  const auto request = buildEchoMessage(kIcmpEchoRequest, identifier, sequence, 0);
  quoted.insert(quoted.end(), request.begin(), request.begin() + static_cast<long>(quotedIcmpBytes));
  d.insert(d.end(), quoted.begin(), quoted.end());
  d[2] = static_cast<std::uint8_t>(d.size() >> 8), d[3] = static_cast<std::uint8_t>(d.size());
  return d;
}

TEST(EchoAnswer, NamesTheRequestOfEachKindOfAnswer) {
  const auto exceeded = icmpError(kIcmpTimeExceeded, 0x1234, 7, "192.0.2.5");
  const auto a = echoAnswer(exceeded.data(), exceeded.size());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, EchoAnswer::Kind::TimeExceeded);
  EXPECT_EQ(a->identifier, 0x1234);
  EXPECT_EQ(a->sequence, 7);
  EXPECT_EQ(a->source, inet_addr("10.0.0.1"));
  EXPECT_EQ(a->quotedDestination, inet_addr("192.0.2.5"));

  const auto unreachable = icmpError(kIcmpUnreachable, 0x1234, 9, "192.0.2.5");
  ASSERT_TRUE(echoAnswer(unreachable.data(), unreachable.size()));
  EXPECT_EQ(echoAnswer(unreachable.data(), unreachable.size())->kind, EchoAnswer::Kind::Unreachable);

  const auto reply = datagram(5, 40, buildEchoMessage(kIcmpEchoReply, 0x1234, 3, 0));
  auto replyWithProtocol = reply;
  replyWithProtocol[9] = 1;
  const auto r = echoAnswer(replyWithProtocol.data(), replyWithProtocol.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, EchoAnswer::Kind::Reply);
  EXPECT_EQ(r->sequence, 3);
  EXPECT_EQ(r->source, inet_addr("10.0.0.7"));
}

TEST(EchoAnswer, RefusesWhatIsNotAnAnswerToAnEchoRequest) {
  auto request = datagram(5, 40, buildEchoMessage(kIcmpEchoRequest, 1, 1, 0));
  request[9] = 1;
  EXPECT_FALSE(echoAnswer(request.data(), request.size())) << "a request is no answer";

  auto notIcmp = icmpError(kIcmpTimeExceeded, 1, 1, "192.0.2.5");
  notIcmp[9] = 17;
  EXPECT_FALSE(echoAnswer(notIcmp.data(), notIcmp.size()));

  auto quotedUdp = icmpError(kIcmpTimeExceeded, 1, 1, "192.0.2.5");
  quotedUdp[28 + 9] = 17;
  EXPECT_FALSE(echoAnswer(quotedUdp.data(), quotedUdp.size())) << "it quotes someone's UDP datagram";

  auto quotedReply = icmpError(kIcmpTimeExceeded, 1, 1, "192.0.2.5");
  quotedReply[48] = kIcmpEchoReply;
  EXPECT_FALSE(echoAnswer(quotedReply.data(), quotedReply.size()));

  const auto full = icmpError(kIcmpTimeExceeded, 1, 1, "192.0.2.5");
  for (std::size_t size = 0; size < full.size(); ++size)
    EXPECT_FALSE(echoAnswer(full.data(), size)) << "cut to " << size << " bytes";
  EXPECT_TRUE(echoAnswer(full.data(), full.size()));

  auto lyingHeader = full;
  lyingHeader[28] = 0x4F;  // the quoted header claims 60 bytes
  EXPECT_FALSE(echoAnswer(lyingHeader.data(), lyingHeader.size()));
  EXPECT_FALSE(echoAnswer(nullptr, 100));
}

TEST(WrapIcmpError, GivesTheParserWhatARawSocketWould) {
  const auto request = buildEchoMessage(kIcmpEchoRequest, 0x4321, 12, 0);
  std::uint8_t buffer[kMaxDatagram];
  const std::size_t n = wrapIcmpError(kIcmpTimeExceeded, 0, request.data(), 8, inet_addr("192.0.2.5"),
                                      inet_addr("10.9.9.9"), buffer, sizeof buffer);
  ASSERT_EQ(n, 20u + 8u + 20u + 8u);
  const auto a = echoAnswer(buffer, n);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, EchoAnswer::Kind::TimeExceeded);
  EXPECT_EQ(a->identifier, 0x4321);
  EXPECT_EQ(a->sequence, 12);
  EXPECT_EQ(a->source, inet_addr("10.9.9.9"));
  EXPECT_EQ(a->quotedDestination, inet_addr("192.0.2.5"));
  const ReceivedPacket p = parseReceived(buffer, n);
  EXPECT_EQ(p.type(), kIcmpTimeExceeded) << "the one-at-a-time probes read the same datagram";
  EXPECT_EQ(p.sourceAddress(), inet_addr("10.9.9.9"));
  const std::vector<std::uint8_t> large(kMaxDatagram - 40, 0);
  EXPECT_EQ(wrapIcmpError(kIcmpTimeExceeded, 0, large.data(), large.size(), 0, 0, buffer, sizeof buffer), 0u)
      << "does not fit";
  EXPECT_EQ(wrapIcmpError(kIcmpTimeExceeded, 0, large.data(), large.size() - 8, 0, 0, buffer, sizeof buffer),
            kMaxDatagram)
      << "just fits";
  EXPECT_EQ(wrapIcmpError(kIcmpTimeExceeded, 0, request.data(), 8, 0, 0, buffer, 20u + 8u + 20u + 7u), 0u)
      << "one byte short";
}

}  // namespace
