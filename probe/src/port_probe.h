// TCP port probe: one fresh non-blocking connect per port, in the caller's order; each port is
// open, closed or silent.
#pragma once

#include <optional>
#include <string>

#include "base_socket.h"
#include "socket_probe_worker.h"

namespace qv::probe {

inline constexpr std::uint32_t PM_HOST_UNREACHABLE = 1468;  // to the probe's own thread

class CPortProbe : public CBaseSocket {
 public:
  // ports is borrowed: the caller keeps it unchanged until the final message or the cancel.
  CPortProbe(ReplyTarget replyTo, std::string host, int timeoutMs, const int* ports, unsigned portCount);

  bool OnTimer() override;
  bool OnConnect(int error) override;

  bool OpenForRun() { return true; }  // each port opens its own socket
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

  bool Connect(const char* host, int port);

 private:
  void PostProgress() const;
  // Handles one message of the thread's queue; the run's end when the message ends it.
  std::optional<RunResult> TakeNextMessage();

  int timeoutMs_;
  const int* ports_;
  unsigned portCount_;
  std::string host_;
  bool done_ = true;  // no connect outstanding
  int index_ = -1;
  bool unreachablePending_ = false;  // a host-unreachable event is queued to this thread
};

int startPortsProbe(const char* host, int timeoutMs, const int* ports, int portCount, ReplyTarget replyTo);

}  // namespace qv::probe
