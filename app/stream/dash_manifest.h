// DASH manifests (MPD), read through the program's XML component: no document type, nothing
// external. The representations with their declared bandwidth and size, and the addresses of
// their segments (SegmentTemplate with a duration or a SegmentTimeline, SegmentList, or one
// BaseURL), within a bound on their number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::stream {

struct DashRepresentation {
  std::string id;
  std::int64_t bandwidth = 0;
  std::int32_t width = 0, height = 0;
  std::string initUri;  // relative to the manifest, or empty
  std::vector<std::string> segmentUris;
};

struct DashManifest {
  bool dynamic = false;  // a live manifest
  double minimumUpdateSeconds = 0;
  std::vector<DashRepresentation> representations;
  std::string error;
};

DashManifest parseDashManifest(std::string_view text);

// $RepresentationID$, $Bandwidth$, $Number$ and $Time$ (with a %0Nd width) filled in; $$ is "$".
std::string fillDashTemplate(std::string_view pattern, const std::string& id, std::int64_t bandwidth,
                             std::int64_t number, std::int64_t time);

// ISO 8601 durations as manifests write them ("PT1M4.5S"); negative when it is not one.
double parseIsoDuration(std::string_view text);

}  // namespace qv::stream
