// One TCP connect of an overlapped port probe: a socket of its own, its connect event and its
// time-out timer on the notification sink, and its outcome handed to whoever started it.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>

#include "base_socket.h"
#include "peer_address.h"
#include "port_requests.h"

namespace qv::probe {

class PortConnect : public CBaseSocket {
 public:
  using Ended = std::function<void(unsigned index, PortRequests::Outcome)>;
  // `ended` is called once, from inside an event handler: it must not destroy this object.
  PortConnect(ReplyTarget replyTo, unsigned index, Ended ended);

  enum class Started { InProgress, Finished, SocketRefused, ConnectFailed };
  // Opens the socket, selects its connect event and starts the connect. Finished: the outcome
  // came at once (outcome(); `ended` is not called). SocketRefused: no socket or no selection;
  // ConnectFailed: the connect call failed. Both leave the reason in LastError().
  Started Start(const PeerAddress& address, std::uint32_t timeoutMs);
  // The errno of a refused socket, to tell a full descriptor table from other refusals.
  int refusedErrno() const { return refusedErrno_; }

  bool OnConnect(int error) override;
  bool OnTimer() override;

  bool done() const { return done_; }
  PortRequests::Outcome outcome() const { return outcome_; }
  // Stops the timer and closes the socket; an abandoned connect ends here too.
  void Finish();

 private:
  void End(PortRequests::Outcome outcome);
  static PortRequests::Outcome outcomeOf(int error);

  unsigned index_;
  Ended ended_;
  bool done_ = false;
  PortRequests::Outcome outcome_ = PortRequests::Outcome::Open;
  int refusedErrno_ = 0;
};

}  // namespace qv::probe
