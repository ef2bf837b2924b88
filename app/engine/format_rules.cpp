#include "engine/format_rules.h"

#include <set>

#include "catalogue/provider.h"

namespace qv::engine {

using catalogue::CHK_DTYPE_FLASH;
using catalogue::CHK_DTYPE_QT;
using catalogue::CHK_DTYPE_RM;
using catalogue::CHK_DTYPE_WM;
using catalogue::kAllFormats;

const std::array<StreamFormat, 4>& streamFormats() {
  static const std::array<StreamFormat, 4> formats{{
      {CHK_DTYPE_FLASH, "Flash MX", "1935 port is Opened", {1935}},
      {CHK_DTYPE_QT, "Quicktime", "554 and 7070 or 80 port is Opened", {554, 7070, 80}},
      {CHK_DTYPE_RM, "Real media", "554 or 6060 and 7070 port is Opened", {554, 6060, 7070}},
      {CHK_DTYPE_WM, "WMedia", "1755 port is Opened", {1755}},
  }};
  return formats;
}

std::vector<std::int32_t> portsToProbe(std::uint32_t checks) {
  std::set<std::int32_t> ports;
  for (const StreamFormat& format : streamFormats())
    if (checks & format.bit) ports.insert(format.ports.begin(), format.ports.end());
  if (ports.empty()) ports.insert(80);
  return {ports.begin(), ports.end()};
}

bool anyFormatChosen(const TestJob& job) { return (job.checks & kAllFormats) != 0; }

bool formatAvailable(const TestJob& job, std::uint32_t formatBit) {
  if ((job.checks & formatBit) == 0) return false;
  switch (formatBit) {
    case CHK_DTYPE_FLASH: return job.portOpen(1935);
    case CHK_DTYPE_QT:
      // 7070 must have been probed even when 80 carries the stream.
      return job.portOpen(554) && job.findPort(7070) != nullptr && (job.portOpen(7070) || job.portOpen(80));
    case CHK_DTYPE_RM: return job.portOpen(7070) && (job.portOpen(554) || job.portOpen(6060));
    case CHK_DTYPE_WM: return job.portOpen(1755);
    default: return false;
  }
}

FormatsVerdict formatsVerdict(const TestJob& job) {
  if (!anyFormatChosen(job)) return kNoFormatChosen;
  for (const StreamFormat& format : streamFormats())
    if (formatAvailable(job, format.bit)) return kFormatAvailable;
  return kNoFormatAvailable;
}

}  // namespace qv::engine
