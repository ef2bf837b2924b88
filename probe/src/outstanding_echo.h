// Which received ICMP message answers which of our echo requests: the one rule that the echo
// probe, the route trace (one request at a time and overlapped) and the path characterisation
// share. Building requests is icmp_packet.h's buildEchoMessage, taking datagrams apart its
// echoAnswer; this file holds the matching and the bookkeeping of the one request a
// one-at-a-time probe has outstanding. Pure: nothing here reads a socket or a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "icmp_packet.h"

namespace qv::probe {

// Whether `answer` is about an echo request with our `identifier` sent to `destination`
// (network byte order): an echo reply carrying the identifier, or a time-exceeded or
// unreachable message quoting such a request. The sequence number is the bookkeeping's to
// check. Everything else a raw ICMP socket sees (other programs' pings and their errors, and
// errors about our requests to somewhere else) is foreign.
bool isAboutOurRequest(const EchoAnswer& answer, std::uint16_t identifier, std::uint32_t destination);

// The next sequence number for a one-at-a-time request. One counter for the whole process, so
// that a late answer to the previous probe's request (the echo test's, before the trace) never
// carries the number the current probe waits for; never 0.
std::uint16_t nextRequestSequence();

// The one echo request that a one-at-a-time probe waits for.
class OutstandingEcho {
 public:
  OutstandingEcho(std::uint16_t identifier, std::uint32_t destination)
      : identifier_(identifier), destination_(destination) {}

  // A new request goes out with this sequence number; an earlier one stops being outstanding.
  void sent(std::uint16_t sequence) {
    sequence_ = sequence;
    waiting_ = true;
  }
  // The wait ended (answered or timed out).
  void ended() { waiting_ = false; }
  bool waiting() const { return waiting_; }
  std::uint16_t sequence() const { return sequence_; }
  void setIdentifier(std::uint16_t identifier) { identifier_ = identifier; }
  // Over IPv6 the destination is known by its address token (CIcmpSocket::TokenOf).
  void setDestination(std::uint32_t destination) { destination_ = destination; }

  // The outstanding request's answer in a whole received IPv4 datagram: empty for a foreign
  // packet, a late answer to an earlier request (another sequence number), or when nothing is
  // outstanding.
  std::optional<EchoAnswer> answerIn(const std::uint8_t* datagram, std::size_t size) const;

 private:
  std::uint16_t identifier_;
  std::uint32_t destination_;
  std::uint16_t sequence_ = 0;
  bool waiting_ = false;
};

}  // namespace qv::probe
