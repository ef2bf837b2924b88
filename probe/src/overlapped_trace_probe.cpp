#include "overlapped_trace_probe.h"

#include <arpa/inet.h>

#include "qv/platform/clock.h"

namespace qv::probe {
namespace {

// Enough to empty the socket after a burst of answers; the read event comes again for more.
constexpr int kReadsPerEvent = 64;
// An answer that reaches a socket between two sends leaves its error on the socket (the ping
// socket does so for every time-exceeded message), and the next send fails with it once: such
// a send is tried again after the answers have been read. A failure that lasts is the trace's.
constexpr int kSendAttempts = 3;

}  // namespace

COverlappedTraceProbe::COverlappedTraceProbe(ReplyTarget replyTo, std::string host, int probesPerHop, int timeoutMs,
                                             int maxHops)
    : CIcmpSocket(replyTo, std::move(host), timeoutMs),
      requests_(probesPerHop, maxHops, static_cast<std::uint64_t>(timeoutMs) * 1000u) {
  ttl_ = 0;
}

bool COverlappedTraceProbe::OpenForRun() {
  in_addr address{};
  if (inet_pton(AF_INET, host_.c_str(), &address) == 1) destination_ = address.s_addr;
  if (Family() == AF_INET6) destination_ = DestinationToken();
  return OpenIcmp();
}

RunResult COverlappedTraceProbe::Run() {
  for (;;) {
    requests_.expire(monotonicMicros());
    if (auto ended = PostReports()) return *ended;
    SendWhatFits();
    if (auto ended = PostReports()) return *ended;
    ArmTimer();
    switch (pumpOne()) {
      case Pumped::Quit: lastError_ = 0; return RunResult::Finished;
      case Pumped::Cancel: return RunResult::Cancelled;
      case Pumped::Handled: break;
    }
  }
}

void COverlappedTraceProbe::SendWhatFits() {
  while (const auto next = requests_.nextToSend()) {
    ttl_ = static_cast<std::uint8_t>(next->ttl);
    if (!SetTtl(next->ttl)) {
      requests_.sendFailed(lastError_);
      return;
    }
    std::uint64_t sentAt = 0;
    bool sent = false;
    for (int attempt = 0; attempt < kSendAttempts && !sent; ++attempt) {
      if (attempt > 0) ReadAll();
      sentAt = monotonicMicros();
      sent = SendEcho(host_.c_str(), 0, Identifier(), next->sequence, 0);
    }
    if (!sent) {
      requests_.sendFailed(lastError_);
      return;
    }
    requests_.sent(sentAt);
  }
}

std::optional<RunResult> COverlappedTraceProbe::PostReports() {
  for (;;) {
    const TraceRequests::Report report = requests_.nextReport();
    switch (report.kind) {
      case TraceRequests::Report::Kind::None: return std::nullopt;
      case TraceRequests::Report::Kind::HopStart:
        lastTtl_ = report.ttl;
        replyTo_.post(PM_TRACE_HOP_START, static_cast<WParam>(report.ttl), 0);
        break;
      case TraceRequests::Report::Kind::Hop:
        PostTraceHop((report.meanMs & 0xFFFFu) << 16 | static_cast<std::uint32_t>(report.ttl), report.responder);
        break;
      case TraceRequests::Report::Kind::Finished:
        lastTtl_ = report.ttl;
        lastError_ = 0;
        return RunResult::Finished;
      case TraceRequests::Report::Kind::Failed: lastError_ = report.error; return RunResult::Failed;
    }
  }
}

bool COverlappedTraceProbe::OnRead(int error) {
  if (error == 0) ReadAll();
  return true;
}

void COverlappedTraceProbe::ReadAll() {
  // A read that finds the socket empty must not leave its error for the final message.
  const int keptError = lastError_;
  std::uint8_t datagram[kMaxDatagram];
  for (int i = 0; i < kReadsPerEvent; ++i) {
    const int n = ReadDatagram(datagram, sizeof datagram);
    if (n < 0) break;
    TakeAnswer(datagram, static_cast<std::size_t>(n), monotonicMicros());
  }
  lastError_ = keptError;
}

void COverlappedTraceProbe::TakeAnswer(const std::uint8_t* datagram, std::size_t size, std::uint64_t nowMicros) {
  const auto answer = echoAnswer(datagram, size);
  if (!answer || !isAboutOurRequest(*answer, Identifier(), destination_)) return;
  TraceRequests::Answer kind = TraceRequests::Answer::Reply;
  if (answer->kind != EchoAnswer::Kind::Reply)
    kind = answer->kind == EchoAnswer::Kind::TimeExceeded ? TraceRequests::Answer::TimeExceeded
                                                          : TraceRequests::Answer::Unreachable;
  requests_.answered(answer->sequence, kind, answer->source, nowMicros);
}

bool COverlappedTraceProbe::OnTimer() {
  requests_.expire(monotonicMicros());
  return false;
}

void COverlappedTraceProbe::ArmTimer() {
  const auto deadline = requests_.nextDeadline();
  if (!deadline) {
    StopTimer();
    return;
  }
  const std::uint64_t now = monotonicMicros();
  const std::uint64_t wait = *deadline > now ? (*deadline - now + 999) / 1000 : 1;
  StartTimer(static_cast<std::uint32_t>(wait));
}

void COverlappedTraceProbe::PostFinal(RunResult result, int error) const {
  if (result == RunResult::Finished) {
    replyTo_.post(PM_TRACE_DONE, 1, lastTtl_);
  } else {
    replyTo_.post(PM_TRACE_DONE, 0, error);
  }
}

}  // namespace qv::probe
