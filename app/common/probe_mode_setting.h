// Whether test runs probe overlapped: the setting overlapProbes in settings.ini (0 or missing:
// one request at a time, as the probes were designed; any other number: overlapped).
#pragma once

namespace qv {

inline constexpr const char* kOverlapProbesSetting = "overlapProbes";

bool overlappedProbesSetting();

}  // namespace qv
