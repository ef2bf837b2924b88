// Path characterisation: 1440 echo requests of growing sizes, one at a time, and one bandwidth
// estimate from the smallest round trip of each size (path_estimate.h).
#pragma once

#include <vector>

#include "icmp_socket.h"
#include "path_estimate.h"
#include "socket_probe_worker.h"

namespace qv::probe {

inline constexpr int kPathcharTtl = 30;
// A shorter series stops once its estimate is stable, but never before this many passes.
inline constexpr int kPathcharMinPasses = 3;

class CPathcharProbe : public CIcmpSocket {
 public:
  // shortSeries: stop once the estimate is stable (pathEstimateStable) instead of after 32 passes.
  CPathcharProbe(ReplyTarget replyTo, std::string host, int timeoutMs, bool shortSeries = false);

  bool OnRead(int error) override;

  bool OpenForRun() { return OpenIcmp(); }
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  RunResult Request(std::size_t size);

  std::vector<PathSample> samples_;
  std::string destination_;
  std::size_t size_ = 0;  // of the outstanding request
  bool shortSeries_;
};

int startPathcharProbe(const char* host, int timeoutMs, ReplyTarget replyTo);

}  // namespace qv::probe
