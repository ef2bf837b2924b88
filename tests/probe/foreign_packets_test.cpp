// The ICMP probes wait for their own answers: a flood of other programs' echo replies and
// time-exceeded messages, and late answers to earlier requests, neither end a request's wait
// nor count as its answer. The probes run as root in a namespace of the test's own, where the
// flood's packets reach their raw socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>

#include "emulated_link.h"
#include "icmp_flood.h"
#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using namespace qv::test;

constexpr const char* kSilentHost = "10.77.0.2";

std::uint16_t ownIdentifier() { return static_cast<std::uint16_t>(getpid() & 0xFFFF); }

// Timers fire on whole milliseconds, so a run of time-outs may end a little before their sum:
// what a time-out cut short by a foreign packet would save is far more.
constexpr double kTimerSlack = 0.9;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ForeignPackets, PingToASilentHostStillTimesOutEachRequest) {
  QV_RUN_BESIDE_SILENT_HOST("10.77.0");
  IcmpFlood flood(ownIdentifier(), kSilentHost);
  ASSERT_TRUE(flood.ok());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(QvDoPing(kSilentHost, 150, 4, qv::currentThreadId(), 1), 0);
  std::vector<Expected> want;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    want.push_back({PM_PING_SENT, n, 0});
    want.push_back({PM_PROGRESS, PROGRESS_PING, 25 * n});
    want.push_back({PM_PING_TIMEOUT, n, 0});
  }
  want.push_back({PM_PROGRESS, PROGRESS_PING, 100});
  want.push_back({PM_PING_DONE, 1, 0});
  expectSequence(messagesUntil(PM_PING_DONE), want);
  EXPECT_GE(secondsSince(start), 4 * 0.150 * kTimerSlack);
  EXPECT_GT(flood.sent(), 100u) << "the flood did not run during the probe";
}

TEST(ForeignPackets, PingRepliesAreTimedFromTheirOwnRequests) {
  // 100 ms of round trip, so that the flood has every request's wait to cut short.
  QV_RUN_THROUGH_LINK((LinkShape{0, 50000}), (LinkShape{0, 50000}));
  IcmpFlood flood(ownIdentifier(), EmulatedLink::kServer);
  ASSERT_TRUE(flood.ok());
  ASSERT_NE(QvDoPing(EmulatedLink::kServer, 1000, 4, qv::currentThreadId(), 1), 0);
  std::vector<Expected> want;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    want.push_back({PM_PING_SENT, n, 0});
    want.push_back({PM_PROGRESS, PROGRESS_PING, 25 * n});
    want.push_back(withAnySecond(PM_PING_REPLY, n));
  }
  want.push_back({PM_PROGRESS, PROGRESS_PING, 100});
  want.push_back({PM_PING_DONE, 1, 0});
  const auto got = messagesUntil(PM_PING_DONE);
  expectSequence(got, want);
  for (std::uint32_t ms : secondsOf(got, PM_PING_REPLY)) {
    EXPECT_GE(ms, 100u);
    EXPECT_LT(ms, 400u);
  }
}

TEST(ForeignPackets, LateReplyIsNotTheNextRequestsAnswer) {
  // A round trip of 150 ms and a time-out of 100: every reply comes 50 ms into the next
  // request's wait, carrying the sequence number of the request before.
  QV_RUN_THROUGH_LINK((LinkShape{0, 75000}), (LinkShape{0, 75000}));
  ASSERT_NE(QvDoPing(EmulatedLink::kServer, 100, 4, qv::currentThreadId(), 1), 0);
  const auto got = messagesUntil(PM_PING_DONE);
  EXPECT_TRUE(secondsOf(got, PM_PING_REPLY).empty()) << "a late reply was taken for the next request's";
  EXPECT_EQ(secondsOf(got, PM_PING_TIMEOUT).size(), 4u);
}

TEST(ForeignPackets, TraceToASilentHostSeesNoAnswers) {
  QV_RUN_BESIDE_SILENT_HOST("10.77.0");
  for (const auto mode : {qv::ProbeMode::OneAtATime, qv::ProbeMode::Overlapped}) {
    SCOPED_TRACE(mode == qv::ProbeMode::Overlapped ? "overlapped" : "one at a time");
    qv::setThreadProbeMode(mode);
    IcmpFlood flood(ownIdentifier(), kSilentHost);
    ASSERT_TRUE(flood.ok());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(QvDoTracert(kSilentHost, 2, 150, 2, qv::currentThreadId(), 1), 0);
    expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_HOP_START, 1, 0},
                                                  {PM_TRACE_HOP, 1, 0},
                                                  {PM_TRACE_HOP_START, 2, 0},
                                                  {PM_TRACE_HOP, 2, 0},
                                                  {PM_TRACE_DONE, 1, 2}});
    // One at a time, each of the four requests waits out its time-out; overlapped, all at once.
    EXPECT_GE(secondsSince(start), (mode == qv::ProbeMode::Overlapped ? 0.150 : 4 * 0.150) * kTimerSlack);
  }
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
}

TEST(ForeignPackets, TraceAcrossTwoRoutersFindsTheSameHops) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    RouterChain chain;
    ASSERT_TRUE(chain.network.ok()) << chain.network.error();
    runCurrentTestIn(chain.client);
    return;
  }
  IcmpFlood flood(ownIdentifier(), RouterChain::kDestination);
  ASSERT_TRUE(flood.ok());
  const auto hop = [](std::uint32_t ttl, const char* responder) {
    return Expected{PM_TRACE_HOP, ttl, inet_addr(responder), false, 0xFFFFu};
  };
  ASSERT_NE(QvDoTracert(RouterChain::kDestination, 3, 1000, 30, qv::currentThreadId(), 1), 0);
  expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_HOP_START, 1, 0},
                                                hop(1, RouterChain::kRouter1),
                                                {PM_TRACE_HOP_START, 2, 0},
                                                hop(2, RouterChain::kRouter2),
                                                {PM_TRACE_HOP_START, 3, 0},
                                                hop(3, RouterChain::kDestination),
                                                {PM_TRACE_DONE, 1, 3}});
}

TEST(ForeignPackets, BandwidthSeriesToASilentHostHasNoSamples) {
  QV_RUN_BESIDE_SILENT_HOST("10.77.0");
  IcmpFlood flood(ownIdentifier(), kSilentHost);
  ASSERT_TRUE(flood.ok());
  const auto start = std::chrono::steady_clock::now();
  // 1440 requests of 3 ms each: every one waits out its time-out.
  ASSERT_NE(QvDoPathchar(kSilentHost, 3, qv::currentThreadId(), 1), 0);
  const auto got = messagesUntil(PM_PATHCHAR_DONE, 60000);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[got.size() - 3].id, PM_PATHCHAR_RESULT);
  EXPECT_EQ(got[got.size() - 3].wParam, 0u) << "foreign packets were taken for answers";
  expectSequence({got.back()}, {{PM_PATHCHAR_DONE, 1, 0}});
  EXPECT_GE(secondsSince(start), 1440 * 0.003 * kTimerSlack);
}

}  // namespace
