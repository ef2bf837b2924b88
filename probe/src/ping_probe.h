// ICMP echo: count requests one after another, each reply, time-out and the end reported.
#pragma once

#include "icmp_socket.h"
#include "socket_probe_worker.h"

namespace qv::probe {

class CPingProbe : public CIcmpSocket {
 public:
  CPingProbe(ReplyTarget replyTo, std::string host, int timeoutMs, int count);

  bool OnTimer() override;
  bool OnRead(int error) override;

  bool OpenForRun() { return OpenIcmp(); }
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  int count_;
  int sent_ = 0;
  int received_ = 0;
};

// Starts the probe for arguments that passed their checks; returns its handle or 0.
int startPingProbe(const char* host, int timeoutMs, int count, ReplyTarget replyTo);

}  // namespace qv::probe
