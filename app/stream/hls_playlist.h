// HLS playlists (RFC 8216), taken apart strictly: a multivariant playlist's variants, or a
// media playlist's segments. Outside input: bounded in lines and segments, refused whole when
// it is not a playlist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::stream {

inline constexpr std::size_t kMaxPlaylistSegments = 5000;
inline constexpr std::size_t kMaxVariants = 64;

struct HlsVariant {
  std::int64_t bandwidth = 0;
  std::int32_t width = 0, height = 0;
  std::string uri;  // as written, relative to the playlist
};

struct HlsSegment {
  double seconds = 0;
  std::string uri;
};

struct HlsPlaylist {
  bool multivariant = false;
  std::vector<HlsVariant> variants;  // multivariant only
  std::vector<HlsSegment> segments;  // media only
  std::string initUri;               // EXT-X-MAP
  double targetSeconds = 0;
  std::int64_t mediaSequence = 0;
  bool ended = false;  // EXT-X-ENDLIST: the list is complete
  std::string error;   // empty when it was taken
};

HlsPlaylist parseHlsPlaylist(std::string_view text);

// The value of a tag's attribute ("BANDWIDTH" in "BANDWIDTH=1280000,RESOLUTION=..."), quotes
// taken off; empty when it is not there.
std::string hlsAttribute(std::string_view list, std::string_view name);

}  // namespace qv::stream
