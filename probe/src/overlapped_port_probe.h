// Port probe with several connects in flight at once: each port has a socket and a time-out
// of its own, and the messages are posted in the order, and with the values, of the probe that
// connects one port at a time (port_probe.h), only sooner. Six silent ports cost one time-out.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base_socket.h"
#include "peer_address.h"
#include "port_connect.h"
#include "port_requests.h"
#include "socket_probe_worker.h"

namespace qv::probe {

class COverlappedPortProbe : public CBaseSocket {
 public:
  // ports is borrowed: the caller keeps it unchanged until the final message or the cancel.
  // portCount from 1.
  COverlappedPortProbe(ReplyTarget replyTo, std::string host, int timeoutMs, const int* ports, unsigned portCount);
  ~COverlappedPortProbe() override;

  bool OpenForRun() { return true; }  // each port opens its own socket
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  void ConnectWhatFits();
  std::optional<RunResult> PostReports();
  void CloseEnded();
  void CloseAll();

  int timeoutMs_;
  const int* ports_;
  PortRequests requests_;
  std::string host_;
  PeerAddress address_;
  bool addressValid_ = false;
  std::map<unsigned, std::unique_ptr<PortConnect>> connects_;  // by port index
  std::size_t connectsAtOnce_ = PortRequests::kWindow;
};

// How many connects may be open at once: the window, but fewer when the process has few
// descriptors left, keeping a reserve for the rest of the program.
std::size_t connectBudget();

}  // namespace qv::probe
