// The bookkeeping of a route trace that keeps several requests in flight: which request goes
// out next, which request an answer belongs to, when a request stops waiting, and the hop
// reports the requests add up to, given in the order in which a trace that sends one request
// at a time would post them. Pure: times are passed in; nothing here sends or posts anything.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace qv::probe {

class TraceRequests {
 public:
  // At most this many requests are sent and not yet reported.
  static constexpr std::size_t kWindow = 16;
  // A request whose later requests have been answered gives up after this many times the
  // longest of their round trips (and never before kGiveUpFloorMicros).
  static constexpr std::uint64_t kGiveUpMultiple = 10;
  static constexpr std::uint64_t kGiveUpFloorMicros = 2000;

  // probesPerHop and maxHops from 1; maxHops at most 255.
  TraceRequests(int probesPerHop, int maxHops, std::uint64_t timeoutMicros);

  struct Request {
    int ttl;
    std::uint16_t sequence;  // what the request carries, and its answer names
  };
  // The request to send now, if the trace needs one and the window has room.
  std::optional<Request> nextToSend() const;
  // The request that nextToSend gave has gone out, or could not be sent.
  void sent(std::uint64_t nowMicros);
  void sendFailed(int error);

  enum class Answer { Reply, TimeExceeded, Unreachable };
  // An answer to the request with this sequence number. False when no such request waits (a
  // late or foreign answer), and it is then ignored. An unreachable message ends the request's
  // wait without counting as an answer of its hop.
  bool answered(std::uint16_t sequence, Answer kind, std::uint32_t responder, std::uint64_t nowMicros);

  // Ends the waits whose time-out, or give-up time, has come.
  void expire(std::uint64_t nowMicros);
  // When the next wait ends by itself; empty when nothing waits.
  std::optional<std::uint64_t> nextDeadline() const;

  struct Report {
    enum class Kind { None, HopStart, Hop, Finished, Failed };
    Kind kind = Kind::None;
    int ttl = 0;                  // HopStart, Hop, and the last time-to-live for Finished
    std::uint32_t meanMs = 0;     // Hop
    std::uint32_t responder = 0;  // Hop: the node that answered last, network byte order
    int error = 0;                // Failed
  };
  // The next thing the caller is told; None while it still waits on a request. After Finished
  // or Failed there is nothing more.
  Report nextReport();
  bool ended() const { return ended_; }
  // Requests sent that have not stopped waiting.
  std::size_t waiting() const;

 private:
  enum class State { Waiting, Answered, NoAnswer, SendFailed };
  struct Entry {
    int ttl;
    std::uint16_t sequence;
    State state = State::Waiting;
    bool reply = false;  // answered by the destination
    std::uint64_t sentMicros = 0;
    std::uint64_t roundTripMicros = 0;
    std::uint32_t responder = 0;
    int error = 0;
  };
  // Calls each(entry, deadline) for every waiting entry.
  template <class Entries, class Each>
  static void forEachDeadline(Entries& entries, std::uint64_t timeoutMicros, Each each);

  int probesPerHop_;
  int maxHops_;
  std::uint64_t timeoutMicros_;

  std::uint64_t nextOrdinal_ = 0;  // of the next request to send, from 0
  std::deque<Entry> entries_;      // sent and not yet reported, in sending order
  int destinationTtl_ = 0;         // the lowest time-to-live the destination answered; 0 when none
  bool sendFailed_ = false;

  // The hop being reported.
  int hop_ = 1;
  int reportedInHop_ = 0;
  bool hopStartPosted_ = false;
  int answers_ = 0;
  std::uint32_t rttSumMs_ = 0;
  std::uint32_t responder_ = 0;
  std::optional<Report> finalReport_;  // follows the hop just reported
  bool ended_ = false;
};

}  // namespace qv::probe
