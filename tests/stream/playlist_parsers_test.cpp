// HLS playlists and DASH manifests taken apart, and refused, as outside input must be.
#include <gtest/gtest.h>

#include <string>

#include "stream/dash_manifest.h"
#include "stream/hls_playlist.h"
#include "stream/rate_window.h"
#include "stream/stream_result.h"

namespace {

using namespace qv::stream;

TEST(HlsPlaylist, VariantsWithTheirBandwidthAndSize) {
  const HlsPlaylist p = parseHlsPlaylist(
      "#EXTM3U\r\n#EXT-X-VERSION:3\r\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=8800000,RESOLUTION=1280x720,CODECS=\"avc1.f40014,mp4a.40.2\"\r\nhi/index.m3u8\r\n"
      "#EXT-X-STREAM-INF:CODECS=\"a,b\",BANDWIDTH=1100000\r\nlo.m3u8\r\n");
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_TRUE(p.multivariant);
  ASSERT_EQ(p.variants.size(), 2u);
  EXPECT_EQ(p.variants[0].bandwidth, 8800000);
  EXPECT_EQ(p.variants[0].width, 1280);
  EXPECT_EQ(p.variants[0].height, 720);
  EXPECT_EQ(p.variants[0].uri, "hi/index.m3u8");
  EXPECT_EQ(p.variants[1].bandwidth, 1100000) << "a quoted comma does not end the attribute list";
  EXPECT_EQ(p.variants[1].width, 0);
}

TEST(HlsPlaylist, MediaPlaylistsLiveAndEnded) {
  const std::string segments =
      "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:40\n#EXT-X-MAP:URI=\"init.mp4\"\n"
      "#EXTINF:2.000,\na.ts\n#EXTINF:1.5,title\nb.ts\n";
  const HlsPlaylist live = parseHlsPlaylist(segments);
  ASSERT_TRUE(live.error.empty()) << live.error;
  EXPECT_FALSE(live.ended);
  EXPECT_EQ(live.mediaSequence, 40);
  EXPECT_EQ(live.initUri, "init.mp4");
  ASSERT_EQ(live.segments.size(), 2u);
  EXPECT_DOUBLE_EQ(live.segments[1].seconds, 1.5);
  EXPECT_TRUE(parseHlsPlaylist(segments + "#EXT-X-ENDLIST\n").ended);
}

TEST(HlsPlaylist, WhatIsNotAPlaylistIsRefused) {
  std::string endless = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (std::size_t i = 0; i <= kMaxPlaylistSegments; ++i) endless += "#EXTINF:1,\ns" + std::to_string(i) + ".ts\n";
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"an HTML page", "<html><body>hello</body></html>", "does not begin with #EXTM3U"},
      {"empty", "", "does not begin with #EXTM3U"},
      {"a variant without bandwidth", "#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=1x1\nv.m3u8\n", "declares no BANDWIDTH"},
      {"a bandwidth that is no number", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=-5\nv.m3u8\n", "declares no BANDWIDTH"},
      {"a control character", std::string("#EXTM3U\n#EXTINF:1,\na\x01.ts\n"), "control characters"},
      {"an address with no tag", "#EXTM3U\nsegment.ts\n", "no tag before it"},
      {"a duration that is no number", "#EXTM3U\n#EXTINF:x,\na.ts\n", "has no duration"},
      {"variants and segments", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n#EXTINF:1,\na.ts\n", "mixes"},
      {"a segment list without end", endless, "has no end within 5000 segments"},
      {"nothing in it", "#EXTM3U\n#EXT-X-VERSION:3\n", "neither variants nor segments"},
  };
  for (const auto& c : cases) {
    const HlsPlaylist p = parseHlsPlaylist(c.text);
    EXPECT_NE(p.error.find(c.says), std::string::npos) << c.what << ": " << p.error;
    EXPECT_TRUE(p.variants.empty() && p.segments.empty()) << c.what;
  }
}

const char* kManifest = R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT4.0S">
 <Period id="0">
  <AdaptationSet contentType="video">
   <SegmentTemplate timescale="12800" initialization="init-$RepresentationID$.m4s" media="c-$RepresentationID$-$Number%05d$.m4s" startNumber="1">
    <SegmentTimeline><S t="0" d="12800" r="3"/></SegmentTimeline>
   </SegmentTemplate>
   <Representation id="0" bandwidth="8000000" width="1280" height="720"/>
   <Representation id="1" bandwidth="1000000" width="640" height="360">
    <SegmentTemplate timescale="1000" duration="1500" media="d-$Bandwidth$-$Number$.m4s" startNumber="7"/>
   </Representation>
  </AdaptationSet>
  <AdaptationSet contentType="audio"><Representation id="a" bandwidth="64000"><BaseURL>a.mp4</BaseURL></Representation></AdaptationSet>
 </Period>
</MPD>)";

TEST(DashManifest, RepresentationsAndTheirSegments) {
  const DashManifest m = parseDashManifest(kManifest);
  ASSERT_TRUE(m.error.empty()) << m.error;
  EXPECT_FALSE(m.dynamic);
  ASSERT_EQ(m.representations.size(), 2u) << "audio beside the video is not a variant";
  const DashRepresentation& top = m.representations[0];
  EXPECT_EQ(top.bandwidth, 8000000);
  EXPECT_EQ(top.width, 1280);
  EXPECT_EQ(top.initUri, "init-0.m4s");
  EXPECT_EQ(top.segmentUris,
            (std::vector<std::string>{"c-0-00001.m4s", "c-0-00002.m4s", "c-0-00003.m4s", "c-0-00004.m4s"}));
  const DashRepresentation& low = m.representations[1];
  EXPECT_EQ(low.segmentUris, (std::vector<std::string>{"d-1000000-7.m4s", "d-1000000-8.m4s", "d-1000000-9.m4s"}))
      << "4 s in segments of 1.5 s, counted from the start number";
}

TEST(DashManifest, WhatIsNotAManifestIsRefused) {
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"a document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE MPD [<!ENTITY x \"y\">]>\n<MPD/>",
       "document type declaration"},
      {"not XML", "<MPD><Period>", "not a DASH manifest"},
      {"another root", "<html/>", "root element is not MPD"},
      {"no period", "<MPD/>", "no Period"},
      {"no bandwidth", "<MPD><Period><AdaptationSet><Representation id=\"v\"/></AdaptationSet></Period></MPD>",
       "declares no bandwidth"},
      {"a timeline repeating without end",
       "<MPD><Period><AdaptationSet><SegmentTemplate media=\"$Number$\"><SegmentTimeline><S d=\"1\" r=\"-1\"/>"
       "</SegmentTimeline></SegmentTemplate><Representation id=\"v\" bandwidth=\"1\"/></AdaptationSet></Period></MPD>",
       "repeats without end"},
      {"a template without an end",
       "<MPD><Period><AdaptationSet><SegmentTemplate media=\"$Number$\" duration=\"1\"/>"
       "<Representation id=\"v\" bandwidth=\"1\"/></AdaptationSet></Period></MPD>",
       "no end"},
      {"too many segments",
       "<MPD mediaPresentationDuration=\"PT100000S\"><Period><AdaptationSet><SegmentTemplate media=\"$Number$\" "
       "duration=\"1\"/>"
       "<Representation id=\"v\" bandwidth=\"1\"/></AdaptationSet></Period></MPD>",
       "no end within 5000 segments"},
  };
  for (const auto& c : cases) {
    const DashManifest m = parseDashManifest(c.text);
    EXPECT_NE(m.error.find(c.says), std::string::npos) << c.what << ": " << m.error;
    EXPECT_TRUE(m.representations.empty()) << c.what;
  }
  EXPECT_DOUBLE_EQ(parseIsoDuration("PT1M4.5S"), 64.5);
  EXPECT_DOUBLE_EQ(parseIsoDuration("P1DT1H"), 90000);
  EXPECT_LT(parseIsoDuration("1M"), 0);
}

TEST(RateWindow, TheFirstSecondIsLeftOut) {
  // A burst of 1,000,000 bytes in the first 100 ms, then 125,000 bytes a second (1 Mbit/s).
  std::vector<ByteSample> samples{{0, 0}, {10, 1}, {100, 1000000}};
  for (int ms = 200; ms <= 3000; ms += 100) samples.push_back({static_cast<double>(ms), 1000000 + (ms - 100) * 125});
  const SustainedRate r = sustainedRate(samples, 100);
  ASSERT_TRUE(r.measured);
  EXPECT_NEAR(static_cast<double>(r.bitsPerSecond), 1e6, 1e4);
}

TEST(RateWindow, AShortDownloadIsMeasuredAfterItsFirstSegment) {
  const std::vector<ByteSample> samples{{0, 0}, {5, 100}, {50, 50000}, {150, 100000}, {250, 150000}};
  const SustainedRate r = sustainedRate(samples, 50);
  ASSERT_TRUE(r.measured);
  EXPECT_EQ(r.bitsPerSecond, 4000000) << "100,000 bytes in 200 ms";
  EXPECT_FALSE(sustainedRate({{0, 0}}, -1).measured) << "no byte, no rate";
  EXPECT_TRUE(playableAt(1200000, 1000000));
  EXPECT_FALSE(playableAt(1199999, 1000000));
  EXPECT_FALSE(playableAt(5000000, 0)) << "nothing declared, nothing to hold the rate to";
}

}  // namespace
