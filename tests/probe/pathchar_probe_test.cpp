// Path characterisation: the estimate on its own, a whole run over loopback, and a cancel.
#include <gtest/gtest.h>

#include "message_wait.h"
#include "netns_child.h"
#include "pathchar_probe.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using namespace qv::test;
using qv::probe::pathcharEstimate;

std::vector<std::uint32_t> samples(std::size_t n, std::uint32_t micros) { return std::vector<std::uint32_t>(n, micros); }

TEST(PathcharEstimate, FromTheMeanRoundTrip) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> samplesMicros;
    int estimate;
  } cases[] = {
      {"every answer 10 ms", samples(1440, 10000), 146},
      {"every answer 1 ms", samples(1440, 1000), 1468},
      {"every answer 100 ms", samples(1440, 100000), 14},
      // Half the requests timed out: they add no sample, so the mean stays 20 ms.
      {"half answered in 20 ms", samples(720, 20000), 73},
      {"no answers", {}, 0},
      {"answers that took no time at all", samples(10, 0), 0},
      // Faster than the millisecond tick: still an estimate, not 0.
      {"every answer 20 microseconds", samples(1440, 20), 73437},
      {"mixed 500 and 1500 microseconds", {500, 1500}, 1468},
  };
  for (const auto& c : cases) EXPECT_EQ(pathcharEstimate(c.samplesMicros), c.estimate) << c.what;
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
