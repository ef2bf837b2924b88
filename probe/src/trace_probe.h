// Route trace: echo requests with a time-to-live that grows by one per hop.
#pragma once

#include "icmp_socket.h"
#include "socket_probe_worker.h"

namespace qv::probe {

class CTraceProbe : public CIcmpSocket {
 public:
  CTraceProbe(ReplyTarget replyTo, std::string host, int probesPerHop, int timeoutMs, int maxHops);

  bool OnRead(int error) override;

  bool OpenForRun() { return OpenIcmp(); }
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  void PostHop() const;

  int rttSum_ = 0;
  int answers_ = 0;
  std::uint32_t responder_ = 0;
  int maxHops_;
  int probesPerHop_;
  bool reached_ = false;
};

int startTraceProbe(const char* host, int probesPerHop, int timeoutMs, int maxHops, ReplyTarget replyTo);

}  // namespace qv::probe
