#include "stream/rate_window.h"

namespace qv::stream {
namespace {

// Bytes and time from the last sample at or before `fromMs` to the last sample.
SustainedRate rateFrom(const std::vector<ByteSample>& samples, double fromMs, double minimumMs) {
  SustainedRate r;
  const ByteSample* start = nullptr;
  for (const ByteSample& s : samples)
    if (s.ms <= fromMs) start = &s;
  if (start == nullptr) return r;
  const ByteSample& end = samples.back();
  const double ms = end.ms - start->ms;
  const std::int64_t bytes = end.total - start->total;
  if (ms < minimumMs || bytes <= 0) return r;
  r.measured = true;
  r.bitsPerSecond = static_cast<std::int64_t>(static_cast<double>(bytes) * 8000.0 / ms);
  return r;
}

}  // namespace

SustainedRate sustainedRate(const std::vector<ByteSample>& samples, double firstSegmentEndMs) {
  if (samples.empty()) return {};
  double firstByte = -1;
  for (const ByteSample& s : samples)
    if (s.total > 0) {
      firstByte = s.ms;
      break;
    }
  if (firstByte < 0) return {};
  // A tenth of a second at least after the skipped second, or the figure is noise.
  SustainedRate r = rateFrom(samples, firstByte + kSkippedMs, 100);
  if (r.measured) return r;
  if (firstSegmentEndMs >= 0) r = rateFrom(samples, firstSegmentEndMs, 1);
  if (r.measured) return r;
  return rateFrom(samples, firstByte, 1);
}

}  // namespace qv::stream
