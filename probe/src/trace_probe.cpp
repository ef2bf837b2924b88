#include "trace_probe.h"

#include <memory>
#include <new>

#include "overlapped_trace_probe.h"
#include "probe_thread.h"
#include "qv/platform/probe_mode.h"

namespace qv::probe {

CTraceProbe::CTraceProbe(ReplyTarget replyTo, std::string host, int probesPerHop, int timeoutMs, int maxHops)
    : CIcmpSocket(replyTo, std::move(host), timeoutMs), maxHops_(maxHops), probesPerHop_(probesPerHop) {
  ttl_ = 0;
}

void CTraceProbe::PostHop() const {
  const int mean = answers_ == 0 ? 0 : rttSum_ / answers_;
  const auto first = (static_cast<std::uint32_t>(mean & 0xFFFF) << 16) | ttl_;
  PostTraceHop(first, responder_);
}

RunResult CTraceProbe::Run() {
  int hopsLeft = maxHops_;
  int sentAtTtl = 0;
  for (;;) {
    if (!ready_) {
      switch (pumpOne()) {
        case Pumped::Quit: lastError_ = 0; return RunResult::Finished;
        case Pumped::Cancel: return RunResult::Cancelled;
        case Pumped::Handled: continue;
      }
    }
    if (hopsLeft <= 0 || reached_) {
      lastError_ = 0;
      return RunResult::Finished;
    }
    if (sentAtTtl >= probesPerHop_) {
      PostHop();
      --hopsLeft;
      sentAtTtl = 0;
      if (hopsLeft <= 0) {  // no request goes out beyond the budget
        lastError_ = 0;
        return RunResult::Finished;
      }
    }
    StartTimer(static_cast<std::uint32_t>(timeoutMs_));
    MarkSent();
    ready_ = false;
    if (sentAtTtl == 0) {
      ++ttl_;
      SetTtl(ttl_);
      rttSum_ = 0;
      answers_ = 0;
      responder_ = 0;
      replyTo_.post(PM_TRACE_HOP_START, ttl_, 0);
    }
    SendRequest();
    ++sentAtTtl;
    if (lastError_ != 0) return RunResult::Failed;
  }
}

bool CTraceProbe::OnRead(int error) {
  const ReadOutcome outcome = ReadForOutstanding(error);
  if (outcome.kind == ReadOutcome::Kind::Nothing) return true;  // not ours: keep waiting
  StopTimer();
  lastError_ = 0;
  if (outcome.kind == ReadOutcome::Kind::Error) {
    lastError_ = error;
  } else if (outcome.answer.kind != EchoAnswer::Kind::Unreachable) {
    // An echo reply from the destination, or a router's time-exceeded message about this request.
    ++answers_;
    rttSum_ += static_cast<int>(outcome.roundTripMicros / 1000);
    responder_ = outcome.answer.source;
    if (outcome.answer.kind == EchoAnswer::Kind::Reply) {
      PostHop();
      reached_ = true;
    }
  }
  // An unreachable message about this request ends its wait without an answer.
  ready_ = true;
  return true;
}

void CTraceProbe::PostFinal(RunResult result, int error) const {
  if (result == RunResult::Finished) {
    replyTo_.post(PM_TRACE_DONE, 1, ttl_);
  } else {
    replyTo_.post(PM_TRACE_DONE, 0, error);
  }
}

int startTraceProbe(const char* host, int probesPerHop, int timeoutMs, int maxHops, ReplyTarget replyTo) {
  // Arguments that the one-at-a-time trace takes but that make no sense for requests in flight
  // (no request per hop, no time-out, more hops than a time-to-live holds) keep its behaviour.
  const bool overlapped = threadProbeMode() == ProbeMode::Overlapped && probesPerHop >= 1 && timeoutMs >= 1 &&
                          maxHops >= 1 && maxHops <= 255;
  if (overlapped) {
    std::shared_ptr<COverlappedTraceProbe> probe(
        new (std::nothrow) COverlappedTraceProbe(replyTo, host, probesPerHop, timeoutMs, maxHops));
    if (!probe) return 0;
    return startProbeThread([probe] { return runSocketProbe(*probe); });
  }
  std::shared_ptr<CTraceProbe> probe(new (std::nothrow) CTraceProbe(replyTo, host, probesPerHop, timeoutMs, maxHops));
  if (!probe) return 0;
  return startProbeThread([probe] { return runSocketProbe(*probe); });
}

}  // namespace qv::probe
