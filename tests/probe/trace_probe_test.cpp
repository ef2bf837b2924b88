// Route traces across two routers in namespaces, through both kinds of ICMP socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qvapi.h"
#include "run_command.h"
#include "test_network.h"

namespace {

using namespace qv::test;

std::uint32_t ip(const char* dotted) { return inet_addr(dotted); }

// HOP's first parameter is mean << 16 | ttl. A hop that answered may take any time; one that
// never answered has mean 0.
Expected hop(std::uint32_t ttl, const char* responder) {
  if (responder == nullptr) return {PM_TRACE_HOP, ttl, 0};
  return {PM_TRACE_HOP, ttl, ip(responder), false, 0xFFFFu};
}

void runInChain(void (*tweak)(RouterChain&), const std::string& user = {}) {
  QV_SKIP_WITHOUT_NAMESPACES();
  RouterChain chain;
  if (tweak) tweak(chain);
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  if (!user.empty()) chain.network.run(chain.client, "sysctl -qw net.ipv4.ping_group_range=\"0 2147483647\"");
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  runCurrentTestIn(chain.client, user);
}

void countRequestsAtRouter1(RouterChain& chain) {
  chain.network.filter(chain.router1, "prerouting", "icmp type echo-request counter");
}

void expectThreeHopsToTheDestination() {
  ASSERT_NE(QvDoTracert(RouterChain::kDestination, 3, 1000, 30, qv::currentThreadId(), 1), 0);
  // The destination answers the first request of hop 3; its other two are never sent.
  expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_HOP_START, 1, 0},
                                                hop(1, RouterChain::kRouter1),
                                                {PM_TRACE_HOP_START, 2, 0},
                                                hop(2, RouterChain::kRouter2),
                                                {PM_TRACE_HOP_START, 3, 0},
                                                hop(3, RouterChain::kDestination),
                                                {PM_TRACE_DONE, 1, 3}});
}

TEST(TraceProbe, AcrossTwoRoutersThroughRawSocket) {
  if (!isNetnsChild()) return runInChain(nullptr);
  expectThreeHopsToTheDestination();
}

TEST(TraceProbe, AcrossTwoRoutersThroughDatagramSocket) {
  // Time-exceeded messages come through the ping socket's error queue here.
  if (!isNetnsChild()) return runInChain(nullptr, "nobody");
  expectThreeHopsToTheDestination();
}

TEST(TraceProbe, HopThatNeverAnswersHasMeanAndResponderZero) {
  if (!isNetnsChild()) return runInChain([](RouterChain& chain) { chain.silenceRouter2(); });
  ASSERT_NE(QvDoTracert(RouterChain::kDestination, 3, 200, 30, qv::currentThreadId(), 1), 0);
  expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_HOP_START, 1, 0},
                                                hop(1, RouterChain::kRouter1),
                                                {PM_TRACE_HOP_START, 2, 0},
                                                hop(2, nullptr),
                                                {PM_TRACE_HOP_START, 3, 0},
                                                hop(3, RouterChain::kDestination),
                                                {PM_TRACE_DONE, 1, 3}});
}

TEST(TraceProbe, MaxHopsOneReportsOneHopAfterExactlyItsRequests) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    RouterChain chain;
    countRequestsAtRouter1(chain);
    ASSERT_TRUE(chain.network.ok()) << chain.network.error();
    runCurrentTestIn(chain.client);
    const std::string rules = chain.network.output(chain.router1, "nft list ruleset");
    EXPECT_NE(rules.find("counter packets 3 "), std::string::npos) << rules;
    return;
  }
  ASSERT_NE(QvDoTracert(RouterChain::kDestination, 3, 1000, 1, qv::currentThreadId(), 1), 0);
  expectSequence(messagesUntil(PM_TRACE_DONE),
                 {{PM_TRACE_HOP_START, 1, 0}, hop(1, RouterChain::kRouter1), {PM_TRACE_DONE, 1, 1}});
}

TEST(TraceProbe, CancelBetweenHopsEndsWithDoneZero) {
  if (!isNetnsChild()) return runInChain([](RouterChain& chain) { chain.silenceRouter2(); });
  const int handle = QvDoTracert(RouterChain::kDestination, 3, 2000, 30, qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  expectSequence(messagesUntil(PM_TRACE_HOP_START), {{PM_TRACE_HOP_START, 1, 0}});
  expectSequence(messagesUntil(PM_TRACE_HOP_START), {hop(1, RouterChain::kRouter1), {PM_TRACE_HOP_START, 2, 0}});
  EXPECT_EQ(QvCancelTracert(handle), 1);
  expectSequence(messagesWithin(200), {{PM_TRACE_DONE, 0, 0}});
}

}  // namespace
