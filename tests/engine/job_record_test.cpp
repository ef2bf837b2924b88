// The test record: how results are kept and how each stage is judged from them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/job_record.h"
#include "qvapi.h"

namespace {

using namespace qv::engine;

TEST(TestJob, NewRecordHasRunNothing) {
  const TestJob job;
  for (StageStatus s : {job.pingStatus, job.traceStatus, job.bandwidthStatus, job.portsStatus})
    EXPECT_EQ(s, RES_NOT_PERFORMED);
  EXPECT_EQ(job.pingResult(), RES_NOT_PERFORMED);
  EXPECT_EQ(job.bandwidthResult(), RES_NOT_PERFORMED);
  EXPECT_EQ(job.portsResult(), RES_NOT_PERFORMED);
  EXPECT_EQ(job.routeResult(), RES_NOT_PERFORMED);
  EXPECT_EQ(job.echoCount, 4);
  EXPECT_FALSE(job.needsResolve);
}

struct Case {
  const char* what;
  std::function<void(TestJob&)> setUp;
  StageStatus expected;
};

void expectEach(const std::vector<Case>& cases, StageStatus (TestJob::*result)() const) {
  for (const Case& c : cases) {
    TestJob job;
    c.setUp(job);
    EXPECT_EQ((job.*result)(), c.expected) << c.what;
  }
}

TEST(TestJob, PingResultNeedsOneReply) {
  expectEach({{"finished without a reply", [](TestJob& j) { j.pingStatus = RES_OK; }, RES_LFAIL},
              {"one reply of 0 ms",
               [](TestJob& j) {
                 j.pingStatus = RES_OK;
                 j.addEchoTime(0);
               },
               RES_OK},
              {"replies but failed",
               [](TestJob& j) {
                 j.pingStatus = RES_FAIL;
                 j.addEchoTime(5);
               },
               RES_FAIL},
              {"cancelled", [](TestJob& j) { j.pingStatus = RES_CANCELLED; }, RES_CANCELLED}},
             &TestJob::pingResult);
}

TEST(TestJob, BandwidthResultPassesAtTheRequirement) {
  const auto measured = [](std::int32_t kbps, StageStatus status = RES_OK) {
    return [=](TestJob& j) {
      j.bandwidthStatus = status;
      j.requiredBandwidth = 128;
      j.measuredBandwidth = kbps;
    };
  };
  expectEach({{"equal", measured(128), RES_OK},
              {"one less", measured(127), RES_LFAIL},
              {"more", measured(5000), RES_OK},
              {"enough but cancelled", measured(5000, RES_CANCELLED), RES_CANCELLED}},
             &TestJob::bandwidthResult);
}

TEST(TestJob, PortsResultNeedsPort80Open) {
  const auto probed = [](std::vector<std::pair<int, int>> results, StageStatus status = RES_OK) {
    return [=](TestJob& j) {
      j.portsStatus = status;
      for (auto [port, state] : results) j.addPort(port, kProtocolTcp, state);
    };
  };
  expectEach({{"only 1935, open", probed({{1935, PORT_OPEN}}), RES_LFAIL},
              {"no port at all", probed({}), RES_LFAIL},
              {"80 open", probed({{1935, PORT_CLOSED}, {80, PORT_OPEN}}), RES_OK},
              {"80 closed", probed({{80, PORT_CLOSED}}), RES_LFAIL},
              {"80 silent", probed({{80, PORT_NO_ANSWER}}), RES_LFAIL},
              {"80 closed first, open later", probed({{80, PORT_CLOSED}, {80, PORT_OPEN}}), RES_LFAIL},
              {"80 open, stage failed", probed({{80, PORT_OPEN}}, RES_FAIL), RES_FAIL}},
             &TestJob::portsResult);
}

TEST(TestJob, RouteResultCombinesTraceAndBandwidth) {
  const struct {
    StageStatus trace, bandwidth, expected;
  } cases[] = {
      {RES_OK, RES_CANCELLED, RES_CANCELLED},
      {RES_CANCELLED, RES_OK, RES_CANCELLED},
      {RES_CANCELLED, RES_NOT_PERFORMED, RES_CANCELLED},
      {RES_NOT_PERFORMED, RES_OK, RES_FAIL},
      {RES_OK, RES_NOT_PERFORMED, RES_FAIL},
      {RES_FAIL, RES_OK, RES_FAIL},
      {RES_OK, RES_FAIL, RES_FAIL},
      {RES_NOT_PERFORMED, RES_NOT_PERFORMED, RES_NOT_PERFORMED},
      {RES_OK, RES_OK, RES_OK},
  };
  for (const auto& c : cases) {
    TestJob job;
    job.traceStatus = c.trace;
    job.bandwidthStatus = c.bandwidth;
    EXPECT_EQ(job.routeResult(), c.expected) << "trace " << c.trace << ", bandwidth " << c.bandwidth;
  }
}

TEST(TestJob, RouteResultIgnoresABandwidthShortfall) {
  TestJob job;
  job.traceStatus = job.bandwidthStatus = RES_OK;
  job.requiredBandwidth = 128;
  job.measuredBandwidth = 100;
  EXPECT_EQ(job.bandwidthResult(), RES_LFAIL);
  EXPECT_EQ(job.routeResult(), RES_OK);
}

TEST(TestJob, HopsAreFilledOnlyAfterTheyBegin) {
  TestJob job;
  job.beginHop(2);
  EXPECT_FALSE(job.setHop(3, 40, "10.0.0.3"));
  EXPECT_TRUE(job.setHop(2, 25, "10.0.0.2"));
  job.beginHop(2);  // again: keeps the result
  job.beginHop(1);

  ASSERT_EQ(job.hops.size(), 2u);
  EXPECT_EQ(job.hops.begin()->first, 1);
  EXPECT_EQ(job.hops.at(1).rttMs, 0);
  EXPECT_EQ(job.hops.at(1).responder, "");
  EXPECT_EQ(job.hops.at(2).rttMs, 25);
  EXPECT_EQ(job.hops.at(2).responder, "10.0.0.2");
}

TEST(TestJob, PortsKeepEveryResultInArrivalOrder) {
  TestJob job;
  job.addPort(554, kProtocolTcp, PORT_CLOSED);
  job.addPort(80, kProtocolTcp, PORT_NO_ANSWER);
  job.addPort(554, kProtocolTcp, PORT_OPEN);

  ASSERT_EQ(job.ports.size(), 3u);
  EXPECT_EQ(job.ports.at(1).port, 554);
  EXPECT_EQ(job.ports.at(2).port, 80);
  EXPECT_EQ(job.ports.at(3).port, 554);
  ASSERT_NE(job.findPort(554), nullptr);
  EXPECT_EQ(job.findPort(554), &job.ports.at(1));
  EXPECT_EQ(job.findPort(1935), nullptr);
  EXPECT_FALSE(job.portOpen(554));
}

}  // namespace
