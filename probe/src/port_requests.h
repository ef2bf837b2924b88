// The bookkeeping of a port probe that keeps several connects in flight: which port is
// connected next, what became of each, and the messages they add up to, given in the order
// (and with the values) in which a probe that connects one port at a time would post them.
// Pure: nothing here opens a socket or posts a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace qv::probe {

class PortRequests {
 public:
  // At most this many ports are being connected or wait to be reported.
  static constexpr std::size_t kWindow = 64;

  explicit PortRequests(unsigned portCount);

  // The index of the port to connect now, if the run needs it and the window has room.
  std::optional<unsigned> nextToConnect() const;

  enum class Outcome { Open, Closed, NoAnswer, HostUnreachable };
  // What became of the port that nextToConnect gave. Its connect is under way...
  void connecting();
  // ...or its socket could not be had (before the one-at-a-time probe would have said
  // "connecting"), or the connect call itself failed (after it would have).
  void failedBeforeConnecting(int error);
  void failedToConnect(int error);
  // A port being connected has its outcome. False when it is not being connected.
  bool ended(unsigned index, Outcome outcome);

  struct Report {
    enum class Kind { None, Connecting, Result, Finished, Failed };
    Kind kind = Kind::None;
    unsigned index = 0;  // Connecting, Result
    int state = 0;       // Result: 1 open, 2 closed, 3 no answer
    int percent = 0;     // Result: the progress that follows it
    int error = 0;       // Failed
  };
  // The next message due; None while it waits on a connect. Nothing follows Finished or Failed.
  Report nextReport();
  bool over() const { return over_; }

 private:
  enum class State { Connecting, Ended, FailedBefore, FailedAt };
  struct Entry {
    State state = State::Connecting;
    Outcome outcome = Outcome::Open;
    int error = 0;
  };
  void add(Entry entry);

  unsigned portCount_;
  unsigned next_ = 0;          // the next port to connect
  unsigned enough_;            // ports from this index on are not needed any more
  std::deque<Entry> entries_;  // from the port being reported on, in port order
  unsigned reported_ = 0;      // the port being reported on
  bool connectingPosted_ = false;
  bool afterUnreachable_ = false;  // the port before was unreachable: this one fails the run
  std::optional<Report> final_;
  bool over_ = false;
};

}  // namespace qv::probe
