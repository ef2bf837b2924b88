#include "port_connect.h"

#include <sys/socket.h>

#include <cerrno>

#include "notification_sink.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "qvapi.h"
#include "tcp_connect.h"

namespace qv::probe {

PortConnect::PortConnect(ReplyTarget replyTo, unsigned index, Ended ended)
    : CBaseSocket(replyTo), index_(index), ended_(std::move(ended)) {}

PortConnect::Started PortConnect::Start(const PeerAddress& address, std::uint32_t timeoutMs) {
  SetProtocol(0);
  SetFamily(address.family);
  errno = 0;
  if (!Open(6)) {
    refusedErrno_ = errno;
    return Started::SocketRefused;
  }
  if (!SelectToSink(SM_SOCKET_CONNECT, kSelectConnect)) return Started::SocketRefused;
  const ConnectStart start = startConnect(socket_, address);
  if (start.kind == ConnectStart::Kind::Failed) {
    lastError_ = start.error;
    return Started::ConnectFailed;
  }
  lastError_ = 0;
  if (start.kind == ConnectStart::Kind::InProgress) {
    StartTimer(timeoutMs);
    return Started::InProgress;
  }
  done_ = true;
  outcome_ = outcomeOf(start.error);
  return Started::Finished;
}

PortRequests::Outcome PortConnect::outcomeOf(int error) {
  if (error == 0) return PortRequests::Outcome::Open;
  if (error == wsa::HostUnreachable) return PortRequests::Outcome::HostUnreachable;
  return PortRequests::Outcome::Closed;
}

bool PortConnect::OnConnect(int error) {
  StopTimer();
  End(outcomeOf(error));
  return true;
}

bool PortConnect::OnTimer() {
  StopTimer();
  End(PortRequests::Outcome::NoAnswer);
  return true;
}

void PortConnect::End(PortRequests::Outcome outcome) {
  if (done_) return;
  done_ = true;
  outcome_ = outcome;
  ended_(index_, outcome);
}

void PortConnect::Finish() {
  if (socket_ < 0) return;
  StopTimer();
  Close();
}

}  // namespace qv::probe
