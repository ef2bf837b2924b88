// libFuzzer target: any bytes at all, as a received datagram.
#include <cstddef>
#include <cstdint>

#include "icmp_packet.h"
#include "icmpv6_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::probe::ReceivedPacket p = qv::probe::parseReceived(data, size);
  volatile std::uint32_t sink = p.identifier() + p.word(8) + p.word(16) + p.sourceAddress() + p.icmpLength;
  (void)sink;
  std::uint8_t wrapped[qv::probe::kMaxDatagram];
  const std::size_t n = qv::probe::wrapInIpHeader(data, size, 0x0100007f, wrapped, sizeof wrapped);
  if (n != 0) qv::probe::parseReceived(wrapped, n);
  if (const auto answer = qv::probe::echoAnswer(data, size)) sink = answer->sequence + answer->quotedDestination;
  // The same bytes as the quoted part that a ping socket's error queue hands over.
  const std::size_t e = qv::probe::wrapIcmpError(11, 0, data, size, 0x0200007f, 0x0100007f, wrapped, sizeof wrapped);
  if (e != 0) {
    qv::probe::parseReceived(wrapped, e);
    qv::probe::echoAnswer(wrapped, e);
  }
  // The same bytes as an ICMPv6 message a raw socket reads, and as the request an ICMPv6 ping
  // socket's error queue hands back, each translated and taken apart.
  const std::size_t t = qv::probe::translateIcmpv6(data, size, 0x05000000, 0x01000000, wrapped, sizeof wrapped);
  if (t != 0) qv::probe::echoAnswer(wrapped, t);
  if (const auto quoted = qv::probe::quotedDestination6(data, size)) sink = quoted->s6_addr[15];
  const std::size_t t2 = qv::probe::translateIcmpv6Error(3, 0, data, size, 0x01000000, 0x05000000, wrapped,
                                                         sizeof wrapped);
  if (t2 != 0) qv::probe::echoAnswer(wrapped, t2);
  return 0;
}
