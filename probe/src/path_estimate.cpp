#include "path_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "qvapi.h"

namespace qv::probe {
namespace {

struct Point {
  double size;
  double micros;
};

struct Line {
  double slope = 0, intercept = 0, residualSquares = 0, spreadSquares = 0, sizeSquares = 0;
};

Line leastSquares(const std::vector<Point>& points) {
  Line line;
  const double n = static_cast<double>(points.size());
  double meanX = 0, meanY = 0;
  for (const auto& p : points) {
    meanX += p.size;
    meanY += p.micros;
  }
  meanX /= n;
  meanY /= n;
  double sxy = 0;
  for (const auto& p : points) {
    line.sizeSquares += (p.size - meanX) * (p.size - meanX);
    sxy += (p.size - meanX) * (p.micros - meanY);
    line.spreadSquares += (p.micros - meanY) * (p.micros - meanY);
  }
  line.slope = line.sizeSquares > 0 ? sxy / line.sizeSquares : 0;
  line.intercept = meanY - line.slope * meanX;
  for (const auto& p : points) {
    const double r = p.micros - (line.intercept + line.slope * p.size);
    line.residualSquares += r * r;
  }
  return line;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Round trips are whole microseconds and a machine's timers wobble by a few: no fit is believed
// closer than this.
constexpr double kNoiseFloorMicros = 1.0;
// A size whose minimum lies this many robust deviations off the line met a queue every time (or
// an answer took a slow path): it does not count.
constexpr double kOutlierDeviations = 4.0;
// A figure is given as such when its slope is known within this share; otherwise it is a bound.
constexpr double kResolvedWithin = 0.25;
// A slope whose rise over the sizes is below this is no link's: copying and checksumming a
// request costs the hosts about a microsecond more for the largest size than for the smallest,
// and their timers wobble by several. So the series resolves at most 16 bits per byte over
// 10 µs / 1408 bytes, about 2.25 Gbit/s; a faster path reads "at least" that.
constexpr double kMinRiseMicros = 10.0;
// At most one size in this many may be dropped as off the line.
constexpr std::size_t kDroppableShare = 5;
// About two standard errors: the slope's interval.
constexpr double kIntervalErrors = 2.0;

std::int32_t kbpsOf(double slopeMicrosPerByte, double bitsPerByteCrossing) {
  if (!(slopeMicrosPerByte > 0)) return std::numeric_limits<std::int32_t>::max();
  // bits per µs is Mbit/s; kbit/s is 1000 times that.
  const double kbps = bitsPerByteCrossing / slopeMicrosPerByte * 1000.0;
  if (!std::isfinite(kbps) || kbps >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(kbps);
}

}  // namespace

bool PathEstimate::resolvedWithin(double fraction) const {
  return kbps > 0 && !atLeast && slopeMicrosPerByte > 0 && halfWidth <= fraction * slopeMicrosPerByte;
}

PathEstimate estimatePath(const std::vector<PathSample>& samples) {
  // The smallest round trip of each size, and whether the answers were mostly one-way.
  std::map<std::uint16_t, std::uint32_t> minima;
  std::size_t oneWay = 0;
  for (const auto& s : samples) {
    auto [it, fresh] = minima.emplace(s.size, s.micros);
    if (!fresh) it->second = std::min(it->second, s.micros);
    if (s.oneWay) ++oneWay;
  }
  PathEstimate estimate;
  if (minima.size() < static_cast<std::size_t>(kPathMinSizes)) return estimate;
  const double bitsPerByte = oneWay * 2 > samples.size() ? 8.0 : 16.0;

  std::vector<Point> points;
  for (const auto& [size, micros] : minima) points.push_back({static_cast<double>(size), static_cast<double>(micros)});
  Line line = leastSquares(points);
  // Drop the size farthest off the line and fit again, while it lies far off the others and no
  // more than a few sizes have gone: a size that met a queue every time, or whose answers took a
  // slow path, must not tilt the line, but most sizes must stay for the fit to mean anything.
  const std::size_t mayDrop = points.size() / kDroppableShare;
  for (std::size_t dropped = 0; dropped < mayDrop && points.size() > static_cast<std::size_t>(kPathMinSizes);
       ++dropped) {
    std::vector<double> deviations;
    for (const auto& p : points) deviations.push_back(std::fabs(p.micros - (line.intercept + line.slope * p.size)));
    const double scale = std::max(1.4826 * median(deviations), kNoiseFloorMicros);
    const auto worst = std::max_element(deviations.begin(), deviations.end());
    if (*worst <= kOutlierDeviations * scale) break;
    points.erase(points.begin() + (worst - deviations.begin()));
    line = leastSquares(points);
  }

  const double n = static_cast<double>(points.size());
  const double sigma = std::max(std::sqrt(line.residualSquares / (n - 2)), kNoiseFloorMicros);
  estimate.sizes = static_cast<int>(points.size());
  estimate.slopeMicrosPerByte = line.slope;
  estimate.halfWidth = kIntervalErrors * sigma / std::sqrt(line.sizeSquares);
  estimate.fit = line.spreadSquares > 0 ? std::clamp(1.0 - line.residualSquares / line.spreadSquares, 0.0, 1.0) : 0.0;
  const double span = points.back().size - points.front().size;
  const double resolvable = std::max(kMinRiseMicros / span, 0.0);
  if (line.slope > 0 && estimate.halfWidth <= kResolvedWithin * line.slope && line.slope >= resolvable) {
    estimate.kbps = kbpsOf(line.slope, bitsPerByte);
  } else {
    // The slope cannot be told from zero, or hardly: the path is at least as fast as the
    // capacity whose slope would have stood out of this noise and above the hosts' own work.
    estimate.atLeast = true;
    estimate.kbps = kbpsOf(std::max(std::max(line.slope, 0.0) + estimate.halfWidth, resolvable), bitsPerByte);
  }
  return estimate;
}

bool pathEstimateStable(const PathEstimate& now, const PathEstimate& previous) {
  constexpr double kWithin = 0.10;
  if (now.resolvedWithin(kWithin)) return true;
  // Nothing, or too little to fit, came back in two passes running: a silent destination would
  // otherwise cost the whole series of time-outs, for the same 0.
  if (now.kbps == 0 && previous.kbps == 0 && previous.sizes == 0 && now.sizes == 0) return true;
  if (!now.atLeast || !previous.atLeast || previous.kbps <= 0) return false;
  return std::fabs(static_cast<double>(now.kbps) - previous.kbps) <= kWithin * previous.kbps;
}

LParam encodePathEstimate(const PathEstimate& e) {
  const auto sizes = static_cast<std::uint64_t>(std::clamp(e.sizes, 0, 255));
  const auto fit = static_cast<std::uint64_t>(std::lround(std::clamp(e.fit, 0.0, 1.0) * 10000.0));
  const double picos = std::clamp(e.slopeMicrosPerByte * 1e6, 0.0, 4294967295.0);
  const auto slope = static_cast<std::uint64_t>(std::llround(picos));
  std::uint64_t value = (e.atLeast ? QV_PATHCHAR_AT_LEAST : 0u) | sizes << 8 | fit << 16;
  if constexpr (sizeof(LParam) >= 8) value |= slope << 32;
  return static_cast<LParam>(value);
}

}  // namespace qv::probe
