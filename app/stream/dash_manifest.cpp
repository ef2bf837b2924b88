#include "stream/dash_manifest.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "catalogue/xml_document.h"
#include "stream/hls_playlist.h"

namespace qv::stream {
namespace {

std::string attr(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

bool named(xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

xmlNode* child(xmlNode* n, const char* name) {
  if (n == nullptr) return nullptr;
  for (xmlNode* c = n->children; c; c = c->next)
    if (named(c, name)) return c;
  return nullptr;
}

std::optional<std::int64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::strtoll(text.c_str(), nullptr, 10);
}

// The BaseURL of an element joined to what is above it (relative joins are the fetcher's).
std::string baseOf(xmlNode* n, const std::string& above) {
  xmlNode* b = child(n, "BaseURL");
  if (b == nullptr) return above;
  xmlChar* v = xmlNodeGetContent(b);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  if (s.find("://") != std::string::npos || above.empty()) return s;
  if (!s.empty() && s[0] == '/') return s;
  return above.substr(0, above.rfind('/') + 1) + s;
}

struct Template {
  std::string media, init;
  std::int64_t timescale = 1, duration = 0, startNumber = 1;
  std::vector<std::pair<std::int64_t, std::int64_t>> timeline;  // start time, duration per segment
  bool hasTimeline = false;
};

// SegmentTemplate attributes are inherited: Period, AdaptationSet, then Representation.
void mergeTemplate(xmlNode* t, Template& into, std::string& error) {
  if (t == nullptr) return;
  if (auto s = attr(t, "media"); !s.empty()) into.media = s;
  if (auto s = attr(t, "initialization"); !s.empty()) into.init = s;
  if (auto s = number(attr(t, "timescale")); s && *s > 0) into.timescale = *s;
  if (auto s = number(attr(t, "duration"))) {
    into.duration = *s;
    into.hasTimeline = false;  // a duration of its own replaces an inherited timeline
    into.timeline.clear();
  }
  if (auto s = number(attr(t, "startNumber"))) into.startNumber = *s;
  if (xmlNode* tl = child(t, "SegmentTimeline")) {
    into.hasTimeline = true;
    into.timeline.clear();
    std::int64_t time = 0;
    for (xmlNode* s = tl->children; s; s = s->next) {
      if (!named(s, "S")) continue;
      if (auto t0 = number(attr(s, "t"))) time = *t0;
      const auto d = number(attr(s, "d"));
      auto r = attr(s, "r").empty() ? std::optional<std::int64_t>(0) : number(attr(s, "r"));
      if (!d || *d == 0 || !r) {
        error = attr(s, "r").rfind('-', 0) == 0 ? "the segment timeline repeats without end"
                                                : "a segment timeline entry has no duration";
        return;
      }
      for (std::int64_t i = 0; i <= *r; ++i) {
        if (into.timeline.size() == kMaxPlaylistSegments) {
          error = "the segment list has no end within " + std::to_string(kMaxPlaylistSegments) + " segments";
          return;
        }
        into.timeline.emplace_back(time, *d);
        time += *d;
      }
    }
  }
}

}  // namespace

double parseIsoDuration(std::string_view text) {
  if (text.substr(0, 2) != "PT" && text.substr(0, 1) != "P") return -1;
  double total = 0;
  bool inTime = false;
  std::string digits;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'T') {
      inTime = true;
    } else if ((c >= '0' && c <= '9') || c == '.') {
      digits += c;
    } else {
      if (digits.empty()) return -1;
      const double v = std::strtod(digits.c_str(), nullptr);
      digits.clear();
      if (c == 'D' && !inTime) total += v * 86400;
      else if (c == 'H' && inTime) total += v * 3600;
      else if (c == 'M' && inTime) total += v * 60;
      else if (c == 'S' && inTime) total += v;
      else return -1;
    }
  }
  return digits.empty() ? total : -1;
}

std::string fillDashTemplate(std::string_view p, const std::string& id, std::int64_t bandwidth, std::int64_t number,
                             std::int64_t time) {
  std::string out;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] != '$') {
      out += p[i++];
      continue;
    }
    const auto end = p.find('$', i + 1);
    if (end == std::string_view::npos) {
      out += p.substr(i);
      break;
    }
    std::string_view name = p.substr(i + 1, end - i - 1);
    int width = 0;
    if (const auto pct = name.find('%'); pct != std::string_view::npos) {
      const std::string_view format = name.substr(pct);
      if (format.size() >= 3 && format[1] == '0' && format.back() == 'd')
        width = std::atoi(std::string(format.substr(2)).c_str());
      name = name.substr(0, pct);
    }
    char buffer[64];
    const auto fill = [&](std::int64_t v) {
      std::snprintf(buffer, sizeof buffer, "%0*lld", std::min(width, 20), static_cast<long long>(v));
      out += buffer;
    };
    if (name.empty()) out += '$';
    else if (name == "RepresentationID") out += id;
    else if (name == "Bandwidth") fill(bandwidth);
    else if (name == "Number") fill(number);
    else if (name == "Time") fill(time);
    else out += p.substr(i, end - i + 1);
    i = end + 1;
  }
  return out;
}

DashManifest parseDashManifest(std::string_view text) {
  DashManifest m;
  xml::LoadProblem problem;
  const auto document = xml::Document::loadText(text, &problem);
  if (!document) {
    m.error = "not a DASH manifest: " + problem.reason;
    return m;
  }
  xmlNode* mpd = xmlDocGetRootElement(document->raw());
  if (mpd == nullptr || !named(mpd, "MPD")) {
    m.error = "not a DASH manifest: its root element is not MPD";
    return m;
  }
  m.dynamic = attr(mpd, "type") == "dynamic";
  m.minimumUpdateSeconds = std::max(0.0, parseIsoDuration(attr(mpd, "minimumUpdatePeriod")));
  const double presentation = parseIsoDuration(attr(mpd, "mediaPresentationDuration"));
  const std::string mpdBase = baseOf(mpd, "");
  xmlNode* period = child(mpd, "Period");
  if (period == nullptr) {
    m.error = "the DASH manifest has no Period";
    return m;
  }
  const double periodSeconds = [&] {
    const double d = parseIsoDuration(attr(period, "duration"));
    return d > 0 ? d : presentation;
  }();
  const std::string periodBase = baseOf(period, mpdBase);
  Template periodTemplate;
  mergeTemplate(child(period, "SegmentTemplate"), periodTemplate, m.error);
  for (xmlNode* set = period->children; set && m.error.empty(); set = set->next) {
    if (!named(set, "AdaptationSet")) continue;
    const std::string setBase = baseOf(set, periodBase);
    Template setTemplate = periodTemplate;
    mergeTemplate(child(set, "SegmentTemplate"), setTemplate, m.error);
    const std::string setType = attr(set, "contentType") + attr(set, "mimeType");
    for (xmlNode* rep = set->children; rep && m.error.empty(); rep = rep->next) {
      if (!named(rep, "Representation")) continue;
      DashRepresentation r;
      r.id = attr(rep, "id");
      const auto bandwidth = number(attr(rep, "bandwidth"));
      if (!bandwidth || *bandwidth == 0) {
        m.error = "representation '" + r.id + "' declares no bandwidth";
        break;
      }
      r.bandwidth = *bandwidth;
      r.width = static_cast<std::int32_t>(number(attr(rep, "width")).value_or(number(attr(set, "width")).value_or(0)) %
                                          100000);
      r.height = static_cast<std::int32_t>(
          number(attr(rep, "height")).value_or(number(attr(set, "height")).value_or(0)) % 100000);
      const std::string type = setType + attr(rep, "mimeType");
      if (type.find("audio") != std::string::npos && type.find("video") == std::string::npos)
        continue;  // audio alongside
      const std::string base = baseOf(rep, setBase);
      Template t = setTemplate;
      mergeTemplate(child(rep, "SegmentTemplate"), t, m.error);
      if (!m.error.empty()) break;
      if (xmlNode* list = child(rep, "SegmentList")) {
        if (xmlNode* init = child(list, "Initialization")) r.initUri = base + attr(init, "sourceURL");
        for (xmlNode* s = list->children; s; s = s->next) {
          if (!named(s, "SegmentURL")) continue;
          if (r.segmentUris.size() == kMaxPlaylistSegments) {
            m.error = "the segment list has no end within " + std::to_string(kMaxPlaylistSegments) + " segments";
            break;
          }
          r.segmentUris.push_back(base + attr(s, "media"));
        }
      } else if (!t.media.empty()) {
        if (!t.init.empty()) r.initUri = base + fillDashTemplate(t.init, r.id, r.bandwidth, 0, 0);
        if (t.hasTimeline) {
          std::int64_t n = t.startNumber;
          for (const auto& [time, d] : t.timeline)
            r.segmentUris.push_back(base + fillDashTemplate(t.media, r.id, r.bandwidth, n++, time));
        } else if (t.duration > 0) {
          const double seconds = static_cast<double>(t.duration) / static_cast<double>(t.timescale);
          double count;
          if (m.dynamic) {
            count = 5;  // a live window's worth from the start number; the fetcher goes on from there
          } else if (periodSeconds > 0) {
            count = std::ceil(periodSeconds / seconds);
          } else {
            m.error = "the segment list has no end: no duration for the presentation";
            break;
          }
          if (count > static_cast<double>(kMaxPlaylistSegments)) {
            m.error = "the segment list has no end within " + std::to_string(kMaxPlaylistSegments) + " segments";
            break;
          }
          for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i)
            r.segmentUris.push_back(base +
                                    fillDashTemplate(t.media, r.id, r.bandwidth, t.startNumber + i, i * t.duration));
        } else {
          m.error = "representation '" + r.id + "' has a segment template without a duration or a timeline";
          break;
        }
      } else if (!base.empty()) {
        r.segmentUris.push_back(base);  // the whole representation in one file
      } else {
        m.error = "representation '" + r.id + "' names no segments";
        break;
      }
      m.representations.push_back(std::move(r));
      if (m.representations.size() > kMaxVariants) {
        m.error = "more than " + std::to_string(kMaxVariants) + " representations";
        break;
      }
    }
  }
  if (m.error.empty() && m.representations.empty()) m.error = "the DASH manifest has no video representation";
  if (!m.error.empty()) m.representations.clear();
  return m;
}

}  // namespace qv::stream
