// Which ports a test probes for the chosen streaming formats, and which formats the open ports
// make available. Formats are never streamed; each is judged from its ports alone.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/job_record.h"

namespace qv::engine {

struct StreamFormat {
  std::uint32_t bit;              // CHK_DTYPE_*
  std::string_view documentName;  // as the results document names it
  std::string_view criteria;      // the rule, as the results document states it
  std::vector<std::int32_t> ports;
};

// In the order every rule visits them: Flash MX, QuickTime, Real Media, Windows Media.
const std::array<StreamFormat, 4>& streamFormats();

enum FormatsVerdict : std::int32_t {
  kFormatAvailable = 1,    // at least one chosen format is available
  kNoFormatAvailable = 2,  // formats were chosen, none is available
  kNoFormatChosen = 3,     // only the plain TCP connection on port 80 is judged
};

// Ascending, each port once; {80} when no format is chosen.
std::vector<std::int32_t> portsToProbe(std::uint32_t checks);
bool anyFormatChosen(const TestJob& job);
// False for a format that was not chosen.
bool formatAvailable(const TestJob& job, std::uint32_t formatBit);
FormatsVerdict formatsVerdict(const TestJob& job);

}  // namespace qv::engine
