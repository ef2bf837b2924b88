// Route trace with several time-to-live values in flight at once: each request carries its own
// sequence number, each answer is matched to its request by that number (quoted in
// time-exceeded messages), and the hops are posted in the order, and with the values, of the
// one-at-a-time trace (trace_probe.h), only sooner.
#pragma once

#include <cstdint>
#include <string>

#include "icmp_socket.h"
#include "socket_probe_worker.h"
#include "trace_requests.h"

namespace qv::probe {

class COverlappedTraceProbe : public CIcmpSocket {
 public:
  // probesPerHop and timeoutMs from 1, maxHops from 1 to 255.
  COverlappedTraceProbe(ReplyTarget replyTo, std::string host, int probesPerHop, int timeoutMs, int maxHops);

  bool OnRead(int error) override;
  bool OnTimer() override;

  bool OpenForRun();
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  void SendWhatFits();
  // Posts what can be told now; a result when the run has ended.
  std::optional<RunResult> PostReports();
  void ReadAll();
  void TakeAnswer(const std::uint8_t* datagram, std::size_t size, std::uint64_t nowMicros);
  void ArmTimer();

  TraceRequests requests_;
  std::uint32_t destination_ = 0;  // network byte order
  int lastTtl_ = 0;
};

}  // namespace qv::probe
