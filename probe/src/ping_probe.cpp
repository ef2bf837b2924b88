#include "ping_probe.h"

#include <memory>
#include <new>

#include "probe_thread.h"

namespace qv::probe {

CPingProbe::CPingProbe(ReplyTarget replyTo, std::string host, int timeoutMs, int count)
    : CIcmpSocket(replyTo, std::move(host), timeoutMs), count_(count) {}

RunResult CPingProbe::Run() {
  sent_ = 0;
  received_ = 0;
  for (;;) {
    if (!ready_) {
      switch (pumpOne()) {
        case Pumped::Quit: replyTo_.post(PM_PROGRESS, PROGRESS_PING, 100); return RunResult::Finished;
        case Pumped::Cancel: return RunResult::Cancelled;
        case Pumped::Handled: continue;
      }
    }
    // A count below 1 sends nothing rather than counting up forever.
    if (sent_ >= count_) {
      replyTo_.post(PM_PROGRESS, PROGRESS_PING, 100);
      return RunResult::Finished;
    }
    StartTimer(static_cast<std::uint32_t>(timeoutMs_));
    MarkSent();
    ++sent_;
    ready_ = false;
    replyTo_.post(PM_PING_SENT, static_cast<WParam>(sent_), 0);
    SendRequest();
    replyTo_.post(PM_PROGRESS, PROGRESS_PING, progressValue(static_cast<long long>(100 / count_) * sent_));
    if (lastError_ != 0) return RunResult::Failed;
  }
}

bool CPingProbe::OnRead(int error) {
  const ReadOutcome outcome = ReadForOutstanding(error);
  if (outcome.kind == ReadOutcome::Kind::Nothing) return true;  // not ours: keep waiting
  StopTimer();
  if (outcome.kind == ReadOutcome::Kind::Answer) {
    if (outcome.answer.kind == EchoAnswer::Kind::Reply) {
      replyTo_.post(PM_PING_REPLY, static_cast<WParam>(sent_), static_cast<LParam>(outcome.roundTripMicros / 1000));
      ++received_;
    } else {
      // A router or the destination says that this request will never be answered.
      replyTo_.post(PM_PING_TIMEOUT, static_cast<WParam>(sent_), 0);
    }
  }
  ready_ = true;
  return true;
}

bool CPingProbe::OnTimer() {
  StopTimer();
  outstanding_.ended();
  ready_ = true;
  replyTo_.post(PM_PING_TIMEOUT, static_cast<WParam>(sent_), 0);
  return false;
}

void CPingProbe::PostFinal(RunResult result, int error) const {
  switch (result) {
    case RunResult::Finished: replyTo_.post(PM_PING_DONE, 1, error); break;
    case RunResult::Failed:
    case RunResult::NotOpened: replyTo_.post(PM_PING_DONE, 0, error); break;
    case RunResult::Cancelled: break;
  }
}

int startPingProbe(const char* host, int timeoutMs, int count, ReplyTarget replyTo) {
  std::shared_ptr<CPingProbe> probe(new (std::nothrow) CPingProbe(replyTo, host, timeoutMs, count));
  if (!probe) return 0;
  return startProbeThread([probe] { return runSocketProbe(*probe); });
}

}  // namespace qv::probe
