#include "port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#include "notification_sink.h"
#include "overlapped_port_probe.h"
#include "probe_thread.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "tcp_connect.h"

namespace qv::probe {

CPortProbe::CPortProbe(ReplyTarget replyTo, std::string host, int timeoutMs, const int* ports, unsigned portCount)
    : CBaseSocket(replyTo), timeoutMs_(timeoutMs), ports_(ports), portCount_(portCount), host_(std::move(host)) {}

std::optional<RunResult> CPortProbe::TakeNextMessage() {
  Message message;
  if (!getMessage(message)) return RunResult::Finished;
  if (message.window == 0 && message.id == PM_CANCEL) return RunResult::Cancelled;
  if (message.window != 0) {
    dispatchMessage(message);
  } else if (message.id == PM_HOST_UNREACHABLE) {
    unreachablePending_ = false;
    lastError_ = static_cast<int>(message.lParam);
    return RunResult::Failed;
  }
  return std::nullopt;
}

RunResult CPortProbe::Run() {
  index_ = -1;
  for (;;) {
    // The last port's host-unreachable event is still queued when its turn ends: without reading
    // it here the run would finish with no result for that port.
    const bool lastPortDone = static_cast<unsigned>(index_ + 1) >= portCount_;
    while (!done_ || (unreachablePending_ && lastPortDone)) {
      if (auto end = TakeNextMessage()) return *end;
    }
    if (socket_ >= 0 && !Close()) return RunResult::Failed;
    SetProtocol(0);
    SetFamily(familyOfHost(host_.c_str()));
    if (!Open(6)) return RunResult::Failed;
    if (!SelectToSink(SM_SOCKET_CONNECT, kSelectConnect)) return RunResult::Failed;
    ++index_;
    if (static_cast<unsigned>(index_) >= portCount_) return RunResult::Finished;
    if (!Connect(host_.c_str(), ports_[index_])) return RunResult::Failed;
  }
}

bool CPortProbe::Connect(const char* host, int port) {
  if (!IsOpen()) return false;
  PeerAddress address;
  if (!parsePeerAddress(host, address) || address.family != Family()) {
    lastError_ = PERR_BAD_ADDRESS;
    return false;
  }
  address.setPort(static_cast<std::uint16_t>(port));
  replyTo_.post(PM_PORT_CONNECTING, static_cast<WParam>(port), 0);
  const ConnectStart start = startConnect(socket_, address);
  if (start.kind == ConnectStart::Kind::Failed) {
    lastError_ = start.error;
    return false;
  }
  done_ = false;
  lastError_ = 0;
  StartTimer(static_cast<std::uint32_t>(timeoutMs_));
  if (start.kind == ConnectStart::Kind::InProgress) return true;
  // Finished already (loopback, a refusal, a route the local table marks unreachable): deliver
  // the outcome as the connect event would have a moment later.
  selectSocket(socket_, NotificationSink::window(), 0, 0);
  postMessage(NotificationSink::window(), SM_SOCKET_CONNECT, static_cast<WParam>(socket_),
              makeSelectParam(kSelectConnect, static_cast<std::uint32_t>(start.error)));
  return true;
}

bool CPortProbe::OnConnect(int error) {
  StopTimer();
  done_ = true;
  int result = PORT_OPEN;
  if (error == wsa::HostUnreachable) {
    unreachablePending_ = true;
    // Queued behind what is already there: the next port's connect starts before the run fails.
    postThreadMessage(currentThreadId(), PM_HOST_UNREACHABLE, 0, wsa::HostUnreachable);
    return true;
  }
  if (error != 0) result = PORT_CLOSED;
  replyTo_.post(PM_PORT_RESULT, static_cast<WParam>(ports_[index_]), result);
  PostProgress();
  return true;
}

bool CPortProbe::OnTimer() {
  StopTimer();
  replyTo_.post(PM_PORT_RESULT, static_cast<WParam>(ports_[index_]), PORT_NO_ANSWER);
  PostProgress();
  done_ = true;
  return true;
}

void CPortProbe::PostProgress() const {
  const double percent = static_cast<double>(index_ + 1) / portCount_ * 100.0;
  replyTo_.post(PM_PROGRESS, PROGRESS_PORTS, progressValue(static_cast<long long>(percent)));
}

void CPortProbe::PostFinal(RunResult result, int error) const {
  if (result == RunResult::Finished) replyTo_.post(PM_PORTS_DONE, 1, error);
  if (result == RunResult::Failed) replyTo_.post(PM_PORTS_DONE, 0, error);
}

int startPortsProbe(const char* host, int timeoutMs, const int* ports, int portCount, ReplyTarget replyTo) {
  if (threadProbeMode() == ProbeMode::Overlapped && timeoutMs >= 1 && portCount >= 1) {
    std::shared_ptr<COverlappedPortProbe> probe(
        new (std::nothrow) COverlappedPortProbe(replyTo, host, timeoutMs, ports, static_cast<unsigned>(portCount)));
    if (!probe) return 0;
    return startProbeThread([probe] { return runSocketProbe(*probe); });
  }
  std::shared_ptr<CPortProbe> probe(new (std::nothrow)
                                        CPortProbe(replyTo, host, timeoutMs, ports, static_cast<unsigned>(portCount)));
  if (!probe) return 0;
  return startProbeThread([probe] { return runSocketProbe(*probe); });
}

}  // namespace qv::probe
