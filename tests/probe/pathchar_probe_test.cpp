// Path characterisation: the estimate on its own, whole runs over loopback and through an
// emulated link, and a cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "emulated_link.h"
#include "icmp_flood.h"
#include "message_wait.h"
#include "netns_child.h"
#include "pathchar_probe.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using namespace qv::test;
using qv::probe::estimatePath;
using qv::probe::PathEstimate;
using qv::probe::PathSample;

// A series as the probe makes it: 32 passes of the sizes 64 to 1472, each round trip from
// `model` (size, pass, index of the request in the series).
template <class Model>
std::vector<PathSample> series(Model model, bool oneWay = false, int passes = 32) {
  std::vector<PathSample> out;
  int index = 0;
  for (int pass = 0; pass < passes; ++pass)
    for (int size = 64; size < 1500; size += 32, ++index)
      if (const double micros = model(size, pass, index); micros >= 0)
        out.push_back({static_cast<std::uint16_t>(size), static_cast<std::uint32_t>(micros), oneWay});
  return out;
}

// Waits behind other traffic, from a fixed generator so that every run sees the same series:
// mostly short, now and then long (exponential, mean in µs).
double queueing(int index, double mean) {
  std::uint32_t x = static_cast<std::uint32_t>(index) * 2654435761u + 12345u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  const double uniform = (x % 1000000u + 0.5) / 1000000.0;
  return -mean * std::log(uniform);
}

// Microseconds per byte for a symmetric line of `bitsPerSecond`: 16 bits cross it per byte.
double slopeOf(double bitsPerSecond) { return 16e6 / bitsPerSecond; }

TEST(PathEstimate, FromTheSlopeOfThePerSizeMinima) {
  const struct {
    const char* what;
    std::vector<PathSample> samples;
    std::int32_t low, high;  // the figure's band
    bool atLeast;
    int sizes;  // -1: any
  } cases[] = {
      {"a clean 10 Mbit/s line, 10 ms each way", series([](int s, int, int) { return 20000 + slopeOf(10e6) * s; }),
       9900, 10100, false, 45},
      {"1 Mbit/s", series([](int s, int, int) { return 500 + slopeOf(1e6) * s; }), 990, 1010, false, 45},
      {"20 Mbit/s down, 2 up: one figure for both, 16 / (8/20 + 8/2) Mbit/s",
       series([](int s, int, int) { return 300 + (8.0 / 20 + 8.0 / 2) * s; }), 3600, 3672, false, 45},
      {"10 Mbit/s with queueing behind other traffic (mean 2 ms)",
       series([](int s, int, int i) { return 20000 + slopeOf(10e6) * s + queueing(i, 2000); }), 9000, 11000, false, -1},
      {"10 Mbit/s, three sizes that met a queue every time", series([](int s, int, int) {
         return 20000 + slopeOf(10e6) * s + (s == 512 || s == 1024 || s == 1216 ? 5000 : 0);
       }),
       9900, 10100, false, 42},
      {"50 Mbit/s with a few microseconds of timer noise",
       series([](int s, int, int i) { return 1000 + slopeOf(50e6) * s + queueing(i, 20); }), 47500, 52500, false, -1},
      // A path faster than the series resolves: a lower bound, never a made-up figure.
      {"a flat slope (every answer 10 ms, as the old fixtures had it)", series([](int, int, int) { return 10000; }),
       1000000, INT32_MAX, true, 45},
      // What slope a veth between two namespaces shows comes from the hosts copying the bytes.
      {"a path much faster than the series resolves", series([](int s, int, int) { return 40 + 0.001 * s; }), 2200000,
       2300000, true, 45},
      {"a flat slope with noise", series([](int, int, int i) { return 200 + queueing(i, 30); }), 100000, INT32_MAX,
       true, -1},
      {"no answers at all", {}, 0, 0, false, 0},
      {"answers for only five sizes", series([](int s, int, int) { return s <= 192 ? 1000 + 1.6 * s : -1; }), 0, 0,
       false, 0},
      // Beyond 30 hops the router at hop 30 answers with small time-exceeded messages: only the
      // request carries the size, one way.
      {"time-exceeded answers from hop 30 over a 10 Mbit/s way out",
       series([](int s, int, int) { return 30000 + 0.8 * s; }, true), 9900, 10100, false, 45},
      {"half the requests timed out", series([](int s, int, int i) { return i % 2 ? -1 : 20000 + 1.6 * s; }), 9900,
       10100, false, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PathEstimate e = estimatePath(c.samples);
    EXPECT_GE(e.kbps, c.low);
    EXPECT_LE(e.kbps, c.high);
    EXPECT_EQ(e.atLeast, c.atLeast);
    if (c.sizes >= 0) {
      EXPECT_EQ(e.sizes, c.sizes);
    }
    if (!c.atLeast && c.low > 0) {
      EXPECT_GT(e.fit, 0.98);
    }
  }
}

TEST(PathEstimate, StableOnceKnownWithinTenPercent) {
  const auto clean = estimatePath(series([](int s, int, int) { return 2000 + 1.6 * s; }, false, 3));
  EXPECT_TRUE(qv::probe::pathEstimateStable(clean, PathEstimate{}));
  // One pass of heavy queueing: the interval is wider than ±10%.
  const auto noisy = estimatePath(
      series([](int s, int, int i) { return 2000 + 1.6 * s + queueing(i, 3000); }, false, 1));
  EXPECT_FALSE(qv::probe::pathEstimateStable(noisy, PathEstimate{}));
  // A lower bound is stable once it stops moving.
  PathEstimate bound, moved, held;
  bound.atLeast = moved.atLeast = held.atLeast = true;
  bound.kbps = 1000000;
  moved.kbps = 1500000;
  held.kbps = 1050000;
  EXPECT_FALSE(qv::probe::pathEstimateStable(moved, bound));
  EXPECT_TRUE(qv::probe::pathEstimateStable(held, bound));
  EXPECT_FALSE(qv::probe::pathEstimateStable(bound, PathEstimate{})) << "a first bound has nothing to hold to";
  // Two passes without answers enough for a figure: more passes would give the same 0.
  EXPECT_TRUE(qv::probe::pathEstimateStable(PathEstimate{}, PathEstimate{}));
  EXPECT_FALSE(qv::probe::pathEstimateStable(PathEstimate{}, clean)) << "answers that stopped coming";
}

TEST(PathEstimate, ResultParameterCarriesWhatItRestsOn) {
  PathEstimate e;
  e.kbps = 10000;
  e.atLeast = true;
  e.sizes = 43;
  e.fit = 0.98765;
  e.slopeMicrosPerByte = 1.6;
  const qv::LParam l = qv::probe::encodePathEstimate(e);
  EXPECT_TRUE(QvPathcharAtLeast(l));
  EXPECT_EQ(QvPathcharSizes(l), 43u);
  EXPECT_EQ(QvPathcharFit(l), 9877u);
  EXPECT_EQ(QvPathcharSlopePs(l), 1600000u);
  EXPECT_EQ(qv::probe::encodePathEstimate(PathEstimate{}), 0) << "no estimate: the parameter stays 0";
}

TEST(PathcharProbe, LoopbackRunReportsProgressResultAndDone) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  ASSERT_NE(QvDoPathchar("127.0.0.1", 1000, qv::currentThreadId(), 1), 0);
  const auto got = messagesUntil(PM_PATHCHAR_DONE, 60000);
  ASSERT_EQ(got.size(), 36u);
  EXPECT_EQ(got.front().id, PM_PATHCHAR_START);
  std::vector<std::uint32_t> want;
  for (std::uint32_t p = 6; p <= 99; p += 3) want.push_back(p);
  want.push_back(100);
  EXPECT_EQ(secondsOf(got, PM_PROGRESS), want);
  ASSERT_EQ(got[33].id, PM_PATHCHAR_RESULT);
  EXPECT_GT(got[33].wParam, 0u) << "a loopback path answers well within a millisecond";
  EXPECT_EQ(got[34].id, PM_PROGRESS);
  expectSequence({got.back()}, {{PM_PATHCHAR_DONE, 1, 0}});
}

// The figure through a link whose rate the test set: 10 Mbit/s each way, 1 ms one way.
std::vector<qv::Message> seriesThroughLink(int timeoutMs = 1000) {
  EXPECT_NE(QvDoPathchar(EmulatedLink::kServer, timeoutMs, qv::currentThreadId(), 1), 0);
  return messagesUntil(PM_PATHCHAR_DONE, 60000);
}

const qv::Message* resultIn(const std::vector<qv::Message>& got) {
  for (const auto& m : got)
    if (m.id == PM_PATHCHAR_RESULT) return &m;
  return nullptr;
}

TEST(PathcharProbe, MeasuresTheRateOfAnEmulatedLink) {
  QV_RUN_THROUGH_LINK((LinkShape{10e6, 1000}), (LinkShape{10e6, 1000}));
  const auto got = seriesThroughLink();
  ASSERT_EQ(got.size(), 36u);
  const qv::Message* result = resultIn(got);
  ASSERT_NE(result, nullptr);
  // A generous band: a busy machine wakes the link's thread late now and then.
  EXPECT_GE(result->wParam, 8000u);
  EXPECT_LE(result->wParam, 12000u);
  EXPECT_FALSE(QvPathcharAtLeast(result->lParam));
  EXPECT_GE(QvPathcharSizes(result->lParam), 40u);
}

TEST(PathcharProbe, ShorterSeriesEndsOnceTheEstimateIsStable) {
  QV_RUN_THROUGH_LINK((LinkShape{10e6, 1000}), (LinkShape{10e6, 1000}));
  // With other programs' ICMP traffic on the host, which must not cut a request's wait short.
  IcmpFlood flood(static_cast<std::uint16_t>(getpid() & 0xFFFF), EmulatedLink::kServer);
  ASSERT_TRUE(flood.ok());
  qv::setThreadProbeMode(qv::ProbeMode::Overlapped);
  const auto got = seriesThroughLink();
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
  ASSERT_GE(got.size(), 8u);
  // The same messages in the same order: the passes' progress, a jump to 99, the result, 100.
  const auto progress = secondsOf(got, PM_PROGRESS);
  ASSERT_GE(progress.size(), 5u);
  EXPECT_LT(progress.size(), 33u) << "the whole series ran";
  for (std::size_t i = 0; i + 2 < progress.size(); ++i) EXPECT_EQ(progress[i], 6 + 3 * i);
  EXPECT_EQ(progress[progress.size() - 2], 99u);
  EXPECT_EQ(progress.back(), 100u);
  EXPECT_EQ(got.front().id, PM_PATHCHAR_START);
  ASSERT_EQ(got[got.size() - 3].id, PM_PATHCHAR_RESULT);
  EXPECT_EQ(got[got.size() - 2].id, PM_PROGRESS);
  expectSequence({got.back()}, {{PM_PATHCHAR_DONE, 1, 0}});
  const qv::Message& result = got[got.size() - 3];
  EXPECT_GE(result.wParam, 8000u);
  EXPECT_LE(result.wParam, 12000u);
  EXPECT_FALSE(QvPathcharAtLeast(result.lParam));
}

TEST(PathcharProbe, ShorterSeriesToASilentHostEndsAfterThreePasses) {
  QV_RUN_BESIDE_SILENT_HOST("10.73.0");
  qv::setThreadProbeMode(qv::ProbeMode::Overlapped);
  ASSERT_NE(QvDoPathchar("10.73.0.2", 3, qv::currentThreadId(), 1), 0);
  const auto got = messagesUntil(PM_PATHCHAR_DONE, 20000);
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
  expectSequence(got, {{PM_PATHCHAR_START, 0, 0},
                       {PM_PROGRESS, PROGRESS_PATHCHAR, 6},
                       {PM_PROGRESS, PROGRESS_PATHCHAR, 9},
                       {PM_PROGRESS, PROGRESS_PATHCHAR, 12},
                       {PM_PROGRESS, PROGRESS_PATHCHAR, 99},
                       {PM_PATHCHAR_RESULT, 0, 0},
                       {PM_PROGRESS, PROGRESS_PATHCHAR, 100},
                       {PM_PATHCHAR_DONE, 1, 0}});
}

TEST(PathcharProbe, CancelInTheMiddleEndsWithoutResult) {
  QV_RUN_BESIDE_SILENT_HOST("10.73.0");
  // 45 requests of 10 ms make a pass: the progress of the first pass comes after about 450 ms.
  const int handle = QvDoPathchar("10.73.0.2", 10, qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  expectSequence(messagesUntil(PM_PROGRESS), {{PM_PATHCHAR_START, 0, 0}, {PM_PROGRESS, PROGRESS_PATHCHAR, 6}});
  EXPECT_EQ(QvCancelPathchar(handle), 1);
  expectSequence(messagesWithin(200), {{PM_PATHCHAR_DONE, 0, 0}});
}

}  // namespace
