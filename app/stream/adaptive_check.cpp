#include "stream/adaptive_check.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "stream/dash_manifest.h"
#include "stream/hls_playlist.h"
#include "stream/http_fetch.h"
#include "stream/rate_window.h"

namespace qv::stream {
namespace {

constexpr std::size_t kLiveStartSegments = 3;  // a player starts this far from a live list's end
constexpr std::size_t kMaxSegmentsPerVariant = 200;

// The segments of one variant, as the source lists them; a live source can be asked again.
class SegmentSource {
 public:
  virtual ~SegmentSource() = default;
  // Loads the list (again); false with `error` set (and `badInput` for the source's fault).
  virtual bool load(HttpFetch& fetch, std::string& error, bool& badInput) = 0;
  std::string initUrl;
  std::vector<std::string> urls;  // all known so far, in order
  std::vector<double> seconds;    // their durations, where known
  bool live = false;
  double reloadSeconds = 1;
};

class HlsSource : public SegmentSource {
 public:
  explicit HlsSource(std::string url) : url_(std::move(url)) {}
  bool load(HttpFetch& fetch, std::string& error, bool& badInput) override {
    const TextAnswer a = fetch.text(url_, kMaxPlaylistBytes);
    if (!a.ok) {
      error = a.error;
      badInput = a.badInput;
      return false;
    }
    const HlsPlaylist p = parseHlsPlaylist(a.body);
    if (!p.error.empty() || p.multivariant) {
      error = url_ + ": " + (p.error.empty() ? "a variant's playlist lists variants again" : p.error);
      badInput = true;
      return false;
    }
    live = !p.ended;
    reloadSeconds = std::clamp(p.targetSeconds > 0 ? p.targetSeconds / 2 : 1.0, 0.2, 10.0);
    if (!p.initUri.empty()) initUrl = joinUrl(a.url, p.initUri);
    // Segments are known by their media sequence number; a reload adds only the new ones.
    for (std::size_t i = 0; i < p.segments.size(); ++i) {
      const std::int64_t sequence = p.mediaSequence + static_cast<std::int64_t>(i);
      if (sequence < nextSequence_) continue;
      urls.push_back(joinUrl(a.url, p.segments[i].uri));
      seconds.push_back(p.segments[i].seconds);
      nextSequence_ = sequence + 1;
    }
    return true;
  }

 private:
  std::string url_;
  std::int64_t nextSequence_ = 0;
};

class DashSource : public SegmentSource {
 public:
  DashSource(std::string manifestUrl, DashRepresentation r, bool dynamic, double update)
      : manifestUrl_(std::move(manifestUrl)), rep_(std::move(r)) {
    live = dynamic;
    reloadSeconds = std::clamp(update > 0 ? update : 2.0, 0.2, 10.0);
  }
  bool load(HttpFetch& fetch, std::string& error, bool& badInput) override {
    if (loaded_) {  // a live manifest, asked again
      const TextAnswer a = fetch.text(manifestUrl_, kMaxManifestBytes);
      if (!a.ok) {
        error = a.error;
        badInput = a.badInput;
        return false;
      }
      const DashManifest m = parseDashManifest(a.body);
      if (!m.error.empty()) {
        error = manifestUrl_ + ": " + m.error;
        badInput = true;
        return false;
      }
      for (const auto& r : m.representations)
        if (r.id == rep_.id) rep_ = r;
    }
    loaded_ = true;
    if (!rep_.initUri.empty()) initUrl = joinUrl(manifestUrl_, rep_.initUri);
    for (const std::string& s : rep_.segmentUris) {
      const std::string url = joinUrl(manifestUrl_, s);
      if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(url);
    }
    return true;
  }

 private:
  std::string manifestUrl_;
  DashRepresentation rep_;
  bool loaded_ = false;
};

// Downloads one variant's segments for the request's time and judges it.
void measure(HttpFetch& fetch, SegmentSource& source, const StreamRequest& request, VariantResult& v,
             StreamResult& all) {
  const double start = fetch.nowMs();
  const double until = start + request.variantTimeMs;
  std::string error;
  bool badInput = false;
  if (!source.load(fetch, error, badInput)) {
    v.error = error;
    if (badInput) {
      all.outcome = StreamOutcome::BadInput;
      all.error = error;
    }
    return;
  }
  all.live = all.live || source.live;
  std::vector<ByteSample> samples;
  std::int64_t total = 0;
  double firstSegmentEnd = -1;
  std::size_t next = source.live && source.urls.size() > kLiveStartSegments ? source.urls.size() - kLiveStartSegments
                                                                            : 0;
  double mediaSeconds = 0;
  // Time spent waiting for a live list to grow is no download time: it is taken out of the
  // samples' clock, so that the rate is the connection's and not the stream's own pace.
  double idleMs = 0;
  const auto get = [&](const std::string& url, bool isSegment) {
    const double asked = fetch.nowMs();
    const std::size_t before = samples.size();
    const DownloadAnswer d = fetch.download(url, until, kMaxVariantBytes - total, samples, total);
    for (std::size_t i = before; i < samples.size(); ++i) samples[i].ms -= idleMs;
    total += d.bytes;
    if (v.firstByteMs < 0 && d.firstByteMs >= 0) v.firstByteMs = d.firstByteMs - asked;
    if (!d.ok && !d.stopped) {
      v.error = d.error;
      return false;
    }
    if (d.ok && isSegment && firstSegmentEnd < 0) {
      firstSegmentEnd = d.endMs;
      v.startupMs = d.endMs - start;
    }
    return d.ok;
  };
  bool going = source.initUrl.empty() || get(source.initUrl, false);
  while (going && !(request.cancel && request.cancel->load()) && fetch.nowMs() < until && total < kMaxVariantBytes &&
         v.segments < static_cast<std::int32_t>(kMaxSegmentsPerVariant)) {
    if (next < source.urls.size()) {
      ++v.segments;
      if (next < source.seconds.size()) mediaSeconds += source.seconds[next];
      going = get(source.urls[next++], true);
      continue;
    }
    if (!source.live) break;  // the whole list is down
    // A live list: wait as a player waits, then ask again for what has been added.
    const double idleFrom = fetch.nowMs();
    const double wakeAt = idleFrom + std::min(source.reloadSeconds * 1000, until - idleFrom);
    while (fetch.nowMs() < wakeAt && !(request.cancel && request.cancel->load()))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fetch.nowMs() >= until) break;
    if (!source.load(fetch, error, badInput)) {
      v.error = error;
      break;
    }
    idleMs += fetch.nowMs() - idleFrom;
  }
  v.bytes = total;
  const SustainedRate r = sustainedRate(samples, firstSegmentEnd);
  v.measured = r.measured;
  v.rate = r.bitsPerSecond;
  if (v.bandwidth == 0 && mediaSeconds > 0 && firstSegmentEnd >= 0)
    v.bandwidth = static_cast<std::int64_t>(static_cast<double>(total) * 8 /
                                            mediaSeconds);  // no declaration: the media's own
  v.playable = v.measured && playableAt(v.rate, v.bandwidth);
  if (!v.measured && v.error.empty()) v.error = "too little was downloaded to tell a rate";
}

void sortTopDown(StreamResult& r) {
  std::stable_sort(r.variants.begin(), r.variants.end(),
                   [](const VariantResult& a, const VariantResult& b) { return a.bandwidth > b.bandwidth; });
}

void finish(StreamResult& r, double elapsedMs) {
  r.elapsedMs = elapsedMs;
  if (r.outcome == StreamOutcome::BadInput) return;
  std::size_t playable = 0, measured = 0;
  for (const auto& v : r.variants) {
    playable += v.playable ? 1 : 0;
    measured += v.measured ? 1 : 0;
  }
  r.outcome = measured > 0 ? StreamOutcome::Answered : StreamOutcome::Failed;
  r.answer = std::to_string(r.variants.size()) + (r.variants.size() == 1 ? " variant, " : " variants, ") +
             std::to_string(playable) + " playable" + (r.live ? " (live)" : "");
  if (measured == 0 && r.error.empty())
    r.error = r.variants.empty() || r.variants.front().error.empty() ? "no segment could be downloaded"
                                                                     : r.variants.front().error;
}

StreamResult checkHls(const StreamRequest& request, HttpFetch& fetch, const TextAnswer& a) {
  StreamResult r;
  r.protocol = "HLS";
  const HlsPlaylist p = parseHlsPlaylist(a.body);
  if (!p.error.empty()) {
    r.outcome = StreamOutcome::BadInput;
    r.error = request.url + ": " + p.error;
    return r;
  }
  std::vector<std::unique_ptr<SegmentSource>> sources;
  if (p.multivariant) {
    for (const HlsVariant& hv : p.variants) {
      VariantResult v;
      v.bandwidth = hv.bandwidth;
      v.width = hv.width;
      v.height = hv.height;
      v.uri = joinUrl(a.url, hv.uri);
      r.variants.push_back(v);
    }
    sortTopDown(r);
  } else {
    VariantResult v;
    v.uri = a.url;
    r.variants.push_back(v);
  }
  for (VariantResult& v : r.variants) {
    HlsSource source(v.uri);
    measure(fetch, source, request, v, r);
    if (r.outcome == StreamOutcome::BadInput || (request.cancel && request.cancel->load())) break;
  }
  finish(r, fetch.nowMs());
  return r;
}

StreamResult checkDash(const StreamRequest& request, HttpFetch& fetch, const TextAnswer& a) {
  StreamResult r;
  r.protocol = "DASH";
  const DashManifest m = parseDashManifest(a.body);
  if (!m.error.empty()) {
    r.outcome = StreamOutcome::BadInput;
    r.error = request.url + ": " + m.error;
    return r;
  }
  std::vector<DashRepresentation> reps = m.representations;
  std::stable_sort(reps.begin(), reps.end(), [](const auto& x, const auto& y) { return x.bandwidth > y.bandwidth; });
  for (const DashRepresentation& rep : reps) {
    VariantResult v;
    v.bandwidth = rep.bandwidth;
    v.width = rep.width;
    v.height = rep.height;
    v.uri = rep.id;
    DashSource source(a.url, rep, m.dynamic, m.minimumUpdateSeconds);
    measure(fetch, source, request, v, r);
    r.variants.push_back(v);
    if (r.outcome == StreamOutcome::BadInput) break;
  }
  finish(r, fetch.nowMs());
  return r;
}

}  // namespace

StreamResult checkHttpStream(const StreamRequest& request) {
  HttpFetch fetch(request);
  const TextAnswer a = fetch.text(request.url, kMaxManifestBytes);
  if (!a.ok) {
    StreamResult r;
    r.protocol = "HTTP";
    r.outcome = a.badInput ? StreamOutcome::BadInput : StreamOutcome::Failed;
    r.error = a.error;
    r.elapsedMs = fetch.nowMs();
    return r;
  }
  // Told apart by what the answer holds, not by its name or its declared type, which servers
  // get wrong as often as not.
  std::string_view body = a.body;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (body.substr(0, 7) == "#EXTM3U") {
    if (a.body.size() > kMaxPlaylistBytes) {
      StreamResult r;
      r.protocol = "HLS";
      r.outcome = StreamOutcome::BadInput;
      r.error = request.url + ": the playlist is larger than " + std::to_string(kMaxPlaylistBytes) + " bytes";
      return r;
    }
    return checkHls(request, fetch, a);
  }
  const auto first = body.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && body[first] == '<' &&
      body.substr(0, 4096).find("<MPD") != std::string_view::npos)
    return checkDash(request, fetch, a);
  StreamResult r;
  r.protocol = "HTTP";
  r.outcome = StreamOutcome::BadInput;
  r.error = request.url + ": neither an HLS playlist nor a DASH manifest";
  r.elapsedMs = fetch.nowMs();
  return r;
}

}  // namespace qv::stream
