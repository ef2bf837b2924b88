#include "pathchar_probe.h"

#include <algorithm>
#include <memory>
#include <new>

#include "probe_thread.h"
#include "qv/platform/probe_mode.h"

namespace qv::probe {
namespace {
constexpr std::size_t kIpv4HeaderLength = 20;
constexpr std::size_t kIpv6HeaderLength = 40;
}  // namespace

CPathcharProbe::CPathcharProbe(ReplyTarget replyTo, std::string host, int timeoutMs, bool shortSeries)
    : CIcmpSocket(replyTo, host, timeoutMs), destination_(std::move(host)), shortSeries_(shortSeries) {}

RunResult CPathcharProbe::Run() {
  replyTo_.post(PM_PATHCHAR_START, 0, 0);
  int lastProgress = 0;
  PathEstimate previous;
  int passes = 0;
  for (int counter = 3; counter < 99; counter += 3) {
    for (std::size_t size = 64; size < 1500; size += 32) {
      const RunResult result = Request(size);
      if (result != RunResult::Finished) return result;
    }
    lastProgress = counter + 3;
    replyTo_.post(PM_PROGRESS, PROGRESS_PATHCHAR, lastProgress);
    if (shortSeries_) {
      const PathEstimate now = estimatePath(samples_);
      if (++passes >= kPathcharMinPasses && pathEstimateStable(now, previous)) break;
      previous = now;
    }
  }
  // A shorter series jumps to where the whole one ends.
  if (lastProgress != 99) replyTo_.post(PM_PROGRESS, PROGRESS_PATHCHAR, 99);
  const PathEstimate estimate = estimatePath(samples_);
  replyTo_.post(PM_PATHCHAR_RESULT, static_cast<WParam>(estimate.kbps), encodePathEstimate(estimate));
  replyTo_.post(PM_PROGRESS, PROGRESS_PATHCHAR, 100);
  return RunResult::Finished;
}

RunResult CPathcharProbe::Request(std::size_t size) {
  lastError_ = 0;
  StartTimer(static_cast<std::uint32_t>(timeoutMs_));
  ready_ = false;
  SetTtl(kPathcharTtl);
  size_ = size;
  MarkSent();
  // The series is one of packet sizes: over IPv6 the header takes 40 bytes, not 20, and the
  // ICMP part is that much shorter, so that the largest packet still fits 1500 bytes.
  const std::size_t icmpLength = Family() == AF_INET6 ? size - (kIpv6HeaderLength - kIpv4HeaderLength) : size;
  SendRequest(icmpLength);
  if (lastError_ != 0) return RunResult::Failed;
  while (!ready_) {
    switch (pumpOne()) {
      case Pumped::Quit:
        ready_ = true;  // the request counts as answered
        break;
      case Pumped::Cancel: return RunResult::Cancelled;
      case Pumped::Handled: break;
    }
  }
  return RunResult::Finished;
}

bool CPathcharProbe::OnRead(int error) {
  const ReadOutcome outcome = ReadForOutstanding(error);
  if (outcome.kind == ReadOutcome::Kind::Nothing) return true;  // not ours: keep waiting
  StopTimer();
  if (outcome.kind == ReadOutcome::Kind::Error) {
    lastError_ = error;
  } else {
    // An echo reply, or the time-exceeded message of the router at hop 30; an unreachable
    // message ends the wait without a sample.
    if (outcome.answer.kind != EchoAnswer::Kind::Unreachable)
      samples_.push_back({static_cast<std::uint16_t>(size_),
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(outcome.roundTripMicros, UINT32_MAX)),
                          outcome.answer.kind == EchoAnswer::Kind::TimeExceeded});
    lastError_ = 0;
  }
  ready_ = true;
  return true;
}

void CPathcharProbe::PostFinal(RunResult result, int error) const {
  replyTo_.post(PM_PATHCHAR_DONE, result == RunResult::Finished ? 1 : 0, error);
}

int startPathcharProbe(const char* host, int timeoutMs, ReplyTarget replyTo) {
  // The caller's thread asks for the shorter series with the same mode that overlaps the
  // route trace's and the port probe's requests: both make a probe cost less time.
  const bool shortSeries = threadProbeMode() == ProbeMode::Overlapped;
  std::shared_ptr<CPathcharProbe> probe(new (std::nothrow) CPathcharProbe(replyTo, host, timeoutMs, shortSeries));
  if (!probe) return 0;
  return startProbeThread([probe] { return runSocketProbe(*probe); });
}

}  // namespace qv::probe
