#include "overlapped_port_probe.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "qv/platform/message_queue.h"

namespace qv::probe {
namespace {

// Descriptors left to the rest of the process (and its libraries) while a probe connects.
constexpr std::size_t kDescriptorReserve = 8;

std::size_t openDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count > 0 ? count - 1 : 0;  // the listing's own descriptor
}

}  // namespace

std::size_t connectBudget() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return PortRequests::kWindow;
  const std::size_t open = openDescriptors();
  const auto cap = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t left = cap > open + kDescriptorReserve ? cap - open - kDescriptorReserve : 0;
  return std::clamp<std::size_t>(left, 1, PortRequests::kWindow);
}

COverlappedPortProbe::COverlappedPortProbe(ReplyTarget replyTo, std::string host, int timeoutMs, const int* ports,
                                           unsigned portCount)
    : CBaseSocket(replyTo), timeoutMs_(timeoutMs), ports_(ports), requests_(portCount), host_(std::move(host)) {
  addressValid_ = parsePeerAddress(host_.c_str(), address_);
}

COverlappedPortProbe::~COverlappedPortProbe() { CloseAll(); }

RunResult COverlappedPortProbe::Run() {
  connectsAtOnce_ = connectBudget();
  RunResult result = RunResult::Finished;
  for (;;) {
    if (auto ended = PostReports()) {
      result = *ended;
      break;
    }
    // Ended connects give back their descriptors first: the next ones may need them.
    CloseEnded();
    ConnectWhatFits();
    if (auto ended = PostReports()) {
      result = *ended;
      break;
    }
    const Pumped pumped = pumpOne();
    if (pumped == Pumped::Quit) {
      lastError_ = 0;
      break;
    }
    if (pumped == Pumped::Cancel) {
      result = RunResult::Cancelled;
      break;
    }
  }
  // Every socket is closed before the worker destroys the sink.
  CloseAll();
  return result;
}

void COverlappedPortProbe::ConnectWhatFits() {
  while (const auto index = requests_.nextToConnect()) {
    if (connects_.size() >= connectsAtOnce_) return;
    if (!addressValid_) {
      requests_.failedBeforeConnecting(PERR_BAD_ADDRESS);
      return;
    }
    auto connect = std::unique_ptr<PortConnect>(new (std::nothrow) PortConnect(
        replyTo_, *index, [this](unsigned i, PortRequests::Outcome outcome) { requests_.ended(i, outcome); }));
    if (!connect) {
      if (!connects_.empty()) return;  // memory comes back as connects end
      requests_.failedBeforeConnecting(PERR_RESOURCE);
      return;
    }
    address_.setPort(static_cast<std::uint16_t>(ports_[*index]));
    switch (connect->Start(address_, static_cast<std::uint32_t>(timeoutMs_))) {
      case PortConnect::Started::SocketRefused: {
        const int why = connect->refusedErrno();
        // With the descriptor table full after all (another thread took the last ones), the
        // next port waits for a connect in flight to end.
        if ((why == EMFILE || why == ENFILE) && !connects_.empty()) return;
        requests_.failedBeforeConnecting(connect->LastError());
        return;
      }
      case PortConnect::Started::ConnectFailed: requests_.failedToConnect(connect->LastError()); return;
      case PortConnect::Started::InProgress:
      case PortConnect::Started::Finished: break;
    }
    requests_.connecting();
    if (connect->done()) {
      requests_.ended(*index, connect->outcome());
      connect->Finish();
    } else {
      connects_.emplace(*index, std::move(connect));
    }
  }
}

std::optional<RunResult> COverlappedPortProbe::PostReports() {
  for (;;) {
    const PortRequests::Report report = requests_.nextReport();
    switch (report.kind) {
      case PortRequests::Report::Kind::None: return std::nullopt;
      case PortRequests::Report::Kind::Connecting:
        replyTo_.post(PM_PORT_CONNECTING, static_cast<WParam>(ports_[report.index]), 0);
        break;
      case PortRequests::Report::Kind::Result:
        replyTo_.post(PM_PORT_RESULT, static_cast<WParam>(ports_[report.index]), report.state);
        replyTo_.post(PM_PROGRESS, PROGRESS_PORTS, progressValue(report.percent));
        break;
      case PortRequests::Report::Kind::Finished: lastError_ = 0; return RunResult::Finished;
      case PortRequests::Report::Kind::Failed: lastError_ = report.error; return RunResult::Failed;
    }
  }
}

void COverlappedPortProbe::CloseEnded() {
  for (auto it = connects_.begin(); it != connects_.end();) {
    if (it->second->done()) {
      it->second->Finish();
      it = connects_.erase(it);
    } else {
      ++it;
    }
  }
}

void COverlappedPortProbe::CloseAll() {
  for (auto& [index, connect] : connects_) connect->Finish();
  connects_.clear();
}

void COverlappedPortProbe::PostFinal(RunResult result, int error) const {
  if (result == RunResult::Finished) replyTo_.post(PM_PORTS_DONE, 1, error);
  if (result == RunResult::Failed) replyTo_.post(PM_PORTS_DONE, 0, error);
}

}  // namespace qv::probe
