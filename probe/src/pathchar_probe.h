// Path characterisation: 1440 echo requests of growing sizes, and one bandwidth estimate from
// the mean round-trip time of their answers.
#pragma once

#include <vector>

#include "icmp_socket.h"
#include "socket_probe_worker.h"

namespace qv::probe {

inline constexpr int kPathcharTtl = 30;

// 752 / mean ms × 2000 / 1024, truncated; 0 without samples or with a mean of 0. The samples
// are microseconds, so that a path faster than a millisecond still gets an estimate.
int pathcharEstimate(const std::vector<std::uint32_t>& samplesMicros);

class CPathcharProbe : public CIcmpSocket {
 public:
  CPathcharProbe(ReplyTarget replyTo, std::string host, int timeoutMs);

  bool OnRead(int error) override;

  bool OpenForRun() { return OpenIcmp(); }
  RunResult Run();
  void PostFinal(RunResult result, int error) const;

 private:
  RunResult Request(std::size_t size);

  std::vector<std::uint32_t> samples_;
  std::string destination_;
};

int startPathcharProbe(const char* host, int timeoutMs, ReplyTarget replyTo);

}  // namespace qv::probe
