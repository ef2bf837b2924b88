// The sustained rate of a download from its byte counts over time: the first second after the
// first byte is left out (a shaper's burst and TCP's slow start), or, when the download ended
// sooner, everything up to the end of the first segment.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::stream {

struct ByteSample {
  double ms;           // since the variant's first request
  std::int64_t total;  // bytes received so far
};

struct SustainedRate {
  bool measured = false;
  std::int64_t bitsPerSecond = 0;
};

inline constexpr double kSkippedMs = 1000;

// firstSegmentEndMs: when the first segment was complete (< 0: it never was).
SustainedRate sustainedRate(const std::vector<ByteSample>& samples, double firstSegmentEndMs);

}  // namespace qv::stream
