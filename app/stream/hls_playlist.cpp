#include "stream/hls_playlist.h"

#include <charconv>

namespace qv::stream {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool parseInt(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool parseSeconds(std::string_view text, double& out) {
  std::int64_t whole = 0, fraction = 0;
  const auto dot = text.find('.');
  if (!parseInt(text.substr(0, dot), whole)) return false;
  double scale = 1;
  if (dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (!digits.empty() && (digits.size() > 9 || !parseInt(digits, fraction))) return false;
    for (std::size_t i = 0; i < digits.size(); ++i) scale *= 10;
  }
  out = static_cast<double>(whole) + static_cast<double>(fraction) / scale;
  return true;
}

bool plainText(std::string_view line) {
  for (unsigned char c : line)
    if (c < 0x20 && c != '\t') return false;
  return true;
}

}  // namespace

std::string hlsAttribute(std::string_view list, std::string_view name) {
  std::size_t at = 0;
  while (at < list.size()) {
    const auto eq = list.find('=', at);
    if (eq == std::string_view::npos) break;
    const std::string_view key = list.substr(at, eq - at);
    std::size_t end;
    std::string value;
    if (eq + 1 < list.size() && list[eq + 1] == '"') {
      const auto close = list.find('"', eq + 2);
      if (close == std::string_view::npos) return {};
      value = std::string(list.substr(eq + 2, close - eq - 2));
      end = list.find(',', close);
    } else {
      end = list.find(',', eq);
      value = std::string(list.substr(eq + 1, end == std::string_view::npos ? std::string_view::npos : end - eq - 1));
    }
    if (key == name) return value;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

HlsPlaylist parseHlsPlaylist(std::string_view text) {
  HlsPlaylist p;
  const auto fail = [&](std::string why) {
    p.error = std::move(why);
    p.variants.clear();
    p.segments.clear();
    return p;
  };
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= text.size();) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty() || lines.front() != "#EXTM3U") return fail("not an HLS playlist: it does not begin with #EXTM3U");
  bool pendingVariant = false, pendingSegment = false, sawMedia = false;
  HlsVariant variant;
  double seconds = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!plainText(line))
      return fail("not an HLS playlist: line " + std::to_string(i + 1) + " holds control characters");
    if (line.empty()) continue;
    if (startsWith(line, "#EXT-X-STREAM-INF:")) {
      variant = HlsVariant{};
      std::int64_t value = 0;
      if (!parseInt(hlsAttribute(line.substr(18), "BANDWIDTH"), value) || value == 0)
        return fail("variant at line " + std::to_string(i + 1) + " declares no BANDWIDTH");
      variant.bandwidth = value;
      const std::string resolution = hlsAttribute(line.substr(18), "RESOLUTION");
      if (const auto x = resolution.find('x'); x != std::string::npos) {
        std::int64_t w = 0, h = 0;
        if (parseInt(std::string_view(resolution).substr(0, x), w) &&
            parseInt(std::string_view(resolution).substr(x + 1), h) && w < 100000 && h < 100000) {
          variant.width = static_cast<std::int32_t>(w);
          variant.height = static_cast<std::int32_t>(h);
        }
      }
      pendingVariant = true;
    } else if (startsWith(line, "#EXTINF:")) {
      std::string_view value = line.substr(8);
      value = value.substr(0, value.find(','));
      if (!parseSeconds(value, seconds)) return fail("segment at line " + std::to_string(i + 1) + " has no duration");
      pendingSegment = true;
      sawMedia = true;
    } else if (startsWith(line, "#EXT-X-TARGETDURATION:")) {
      std::int64_t value = 0;
      if (!parseInt(line.substr(22), value) || value > 3600)
        return fail("EXT-X-TARGETDURATION is not a number of seconds");
      p.targetSeconds = static_cast<double>(value);
      sawMedia = true;
    } else if (startsWith(line, "#EXT-X-MEDIA-SEQUENCE:")) {
      if (!parseInt(line.substr(22), p.mediaSequence)) return fail("EXT-X-MEDIA-SEQUENCE is not a number");
    } else if (line == "#EXT-X-ENDLIST") {
      p.ended = true;
    } else if (startsWith(line, "#EXT-X-MAP:")) {
      p.initUri = hlsAttribute(line.substr(11), "URI");
    } else if (line[0] == '#') {
      continue;  // other tags and comments
    } else if (pendingVariant) {
      variant.uri = std::string(line);
      if (p.variants.size() == kMaxVariants) return fail("more than " + std::to_string(kMaxVariants) + " variants");
      p.variants.push_back(variant);
      pendingVariant = false;
    } else if (pendingSegment) {
      if (p.segments.size() == kMaxPlaylistSegments)
        return fail("the segment list has no end within " + std::to_string(kMaxPlaylistSegments) + " segments");
      p.segments.push_back({seconds, std::string(line)});
      pendingSegment = false;
    } else {
      return fail("not an HLS playlist: line " + std::to_string(i + 1) + " is an address with no tag before it");
    }
  }
  p.multivariant = !p.variants.empty();
  if (p.multivariant && sawMedia) return fail("the playlist mixes variants and segments");
  if (!p.multivariant && p.segments.empty() && p.ended) return fail("the playlist holds no segments");
  if (!p.multivariant && !sawMedia) return fail("the playlist lists neither variants nor segments");
  return p;
}

}  // namespace qv::stream
