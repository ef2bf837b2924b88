// The overlapped route trace and port probe post the same messages as the one-at-a-time ones,
// on the same hosts: one table of cases, each run both ways in a client namespace behind two
// routers, through both kinds of ICMP socket; and a cancel in the middle of an overlapped run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message_wait.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/socket_errors.h"
#include "qvapi.h"
#include "run_command.h"
#include "test_network.h"

namespace {

using namespace qv::test;
using qv::ProbeMode;

constexpr const char* kServer = RouterChain::kDestination;
constexpr int kWatchdogMs = 20000;

std::uint32_t ip(const char* dotted) { return inet_addr(dotted); }

Expected hopStart(std::uint32_t ttl) { return {PM_TRACE_HOP_START, ttl, 0}; }
// A hop's mean round trip is whatever it took; the time-to-live and the responder must match.
Expected hop(std::uint32_t ttl, const char* responder) {
  return {PM_TRACE_HOP, ttl, responder == nullptr ? 0 : ip(responder), false, 0xFFFFu};
}
Expected connecting(std::uint32_t port) { return {PM_PORT_CONNECTING, port, 0}; }
Expected result(std::uint32_t port, std::uint32_t state) { return {PM_PORT_RESULT, port, state}; }
Expected progress(std::uint32_t percent) { return {PM_PROGRESS, PROGRESS_PORTS, percent}; }

// Sockets this process has open; the probe threads' queues use no sockets.
int openSockets() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) ++count;
  }
  closedir(dir);
  return count;
}

// client — router1 — router2 — server. The server listens on 80, refuses every other port but
// drops 1755 and 7000 to 7099, and answers 8554 with "host unreachable".
struct StreamingPath {
  explicit StreamingPath(void (*tweak)(RouterChain&)) {
    chain.network.filter(chain.destination, "input", "tcp dport { 1755, 7000-7099 } drop");
    chain.network.filter(chain.destination, "input", "tcp dport 8554 reject with icmp type host-unreachable");
    if (tweak) tweak(chain);
    if (chain.network.ok()) listener = std::make_unique<NetnsListener>(chain.destination, kServer, 80);
  }
  bool ok() const { return chain.network.ok() && listener && listener->ok(); }
  std::string error() const { return chain.network.ok() ? (listener ? listener->error() : "") : chain.network.error(); }

  RouterChain chain;
  std::unique_ptr<NetnsListener> listener;
};

void silenceRouter2(RouterChain& chain) { chain.silenceRouter2(); }
void silenceDestination(RouterChain& chain) {
  chain.network.filter(chain.destination, "input", "ip protocol icmp drop");
}

struct Case {
  const char* name;
  void (*tweak)(RouterChain&);
  const char* user;  // "nobody": the ICMP probes use the kernel's ping socket
  // A trace when ports is empty.
  int probesPerHop, maxHops;
  std::vector<int> ports;
  int timeoutMs;
  std::vector<Expected> want;
  // What the overlapped run may take at most; 0 for no bound. Only where the one-at-a-time
  // run must wait several time-outs in turn, so the bound is far from what either takes.
  int overlappedAtMostMs = 0;
};

const std::vector<Expected> kThreeHops = {
    hopStart(1),     hop(1, RouterChain::kRouter1), hopStart(2), hop(2, RouterChain::kRouter2), hopStart(3),
    hop(3, kServer), {PM_TRACE_DONE, 1, 3}};
const std::vector<Expected> kSilentHop = {
    hopStart(1),     hop(1, RouterChain::kRouter1), hopStart(2), hop(2, nullptr), hopStart(3),
    hop(3, kServer), {PM_TRACE_DONE, 1, 3}};

const Case kCases[] = {
    {"TraceRawSocket", nullptr, "", 3, 30, {}, 1000, kThreeHops},
    {"TracePingSocket", nullptr, "nobody", 3, 30, {}, 1000, kThreeHops},
    {"TraceSilentHopRawSocket", silenceRouter2, "", 3, 30, {}, 1000, kSilentHop, 1000},
    {"TraceSilentHopPingSocket", silenceRouter2, "nobody", 3, 30, {}, 1000, kSilentHop, 1000},
    {"TraceSilentDestination",
     silenceDestination,
     "",
     3,
     4,
     {},
     300,
     {hopStart(1),
      hop(1, RouterChain::kRouter1),
      hopStart(2),
      hop(2, RouterChain::kRouter2),
      hopStart(3),
      hop(3, nullptr),
      hopStart(4),
      hop(4, nullptr),
      {PM_TRACE_DONE, 1, 4}},
     1200},
    {"TraceMaxHopsOne",
     nullptr,
     "",
     3,
     1,
     {},
     1000,
     {hopStart(1), hop(1, RouterChain::kRouter1), {PM_TRACE_DONE, 1, 1}}},
    {"PortsOpenRefusingSilent",
     nullptr,
     "",
     0,
     0,
     {80, 554, 1755},
     600,
     {connecting(80),
      result(80, PORT_OPEN),
      progress(33),
      connecting(554),
      result(554, PORT_CLOSED),
      progress(66),
      connecting(1755),
      result(1755, PORT_NO_ANSWER),
      progress(100),
      {PM_PORTS_DONE, 1, 0}}},
    {"PortsUnreachableInTheMiddle",
     nullptr,
     "",
     0,
     0,
     {80, 8554, 1755},
     600,
     {connecting(80),
      result(80, PORT_OPEN),
      progress(33),
      connecting(8554),
      connecting(1755),
      {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}}},
    {"PortsUnreachableLast",
     nullptr,
     "",
     0,
     0,
     {80, 8554},
     600,
     {connecting(80),
      result(80, PORT_OPEN),
      progress(50),
      connecting(8554),
      {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}}},
    {"PortsSixSilent",
     nullptr,
     "",
     0,
     0,
     {7001, 7002, 7003, 7004, 7005, 7006},
     500,
     {connecting(7001),
      result(7001, PORT_NO_ANSWER),
      progress(16),
      connecting(7002),
      result(7002, PORT_NO_ANSWER),
      progress(33),
      connecting(7003),
      result(7003, PORT_NO_ANSWER),
      progress(50),
      connecting(7004),
      result(7004, PORT_NO_ANSWER),
      progress(66),
      connecting(7005),
      result(7005, PORT_NO_ANSWER),
      progress(83),
      connecting(7006),
      result(7006, PORT_NO_ANSWER),
      progress(100),
      {PM_PORTS_DONE, 1, 0}},
     1500},
    {"PortsAsAnUnprivilegedUser",
     nullptr,
     "nobody",
     0,
     0,
     {554, 80},
     600,
     {connecting(554),
      result(554, PORT_CLOSED),
      progress(50),
      connecting(80),
      result(80, PORT_OPEN),
      progress(100),
      {PM_PORTS_DONE, 1, 0}}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BothWays : public ::testing::TestWithParam<Case> {};

struct ProbeRun {
  std::vector<qv::Message> messages;
  double ms = 0;
};

ProbeRun runBothWaysCase(const Case& c, ProbeMode mode) {
  qv::setThreadProbeMode(mode);
  const auto start = std::chrono::steady_clock::now();
  const bool trace = c.ports.empty();
  const int handle = trace ? QvDoTracert(kServer, c.probesPerHop, c.timeoutMs, c.maxHops, qv::currentThreadId(), 1)
                           : QvDoPortsProbe(kServer, c.timeoutMs, c.ports.data(), static_cast<int>(c.ports.size()),
                                            qv::currentThreadId(), 1);
  qv::setThreadProbeMode(ProbeMode::OneAtATime);
  ProbeRun run;
  if (handle == 0) return run;
  run.messages = messagesUntil(trace ? PM_TRACE_DONE : PM_PORTS_DONE, kWatchdogMs);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return run;
}

TEST_P(BothWays, SameMessagesAsOneAtATime) {
  const Case& c = GetParam();
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    StreamingPath path(c.tweak);
    ASSERT_TRUE(path.ok()) << path.error();
    if (std::string(c.user) == "nobody")
      path.chain.network.run(path.chain.client, "sysctl -qw net.ipv4.ping_group_range=\"0 2147483647\"");
    ASSERT_TRUE(path.chain.network.ok()) << path.chain.network.error();
    runCurrentTestIn(path.chain.client, c.user);
    return;
  }
  const int socketsBefore = openSockets();
  const ProbeRun oneAtATime = runBothWaysCase(c, ProbeMode::OneAtATime);
  {
    SCOPED_TRACE("one at a time");
    expectSequence(oneAtATime.messages, c.want);
  }
  const ProbeRun overlapped = runBothWaysCase(c, ProbeMode::Overlapped);
  {
    SCOPED_TRACE("overlapped");
    expectSequence(overlapped.messages, c.want);
  }
  if (c.overlappedAtMostMs != 0) {
    EXPECT_LT(overlapped.ms, c.overlappedAtMostMs) << "one at a time it took " << oneAtATime.ms << " ms";
  }
  EXPECT_EQ(openSockets(), socketsBefore) << "every socket of both runs is closed";
}

INSTANTIATE_TEST_SUITE_P(Overlap, BothWays, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// Cancels while requests wait; both probes as the one-at-a-time ones do on a cancel.
TEST(OverlappedProbes, CancelInTheMiddlePostsWhatACancelPostsAndLeavesNoSocketOpen) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    StreamingPath path(silenceDestination);
    ASSERT_TRUE(path.ok()) << path.error();
    runCurrentTestIn(path.chain.client);
    return;
  }
  const int socketsBefore = openSockets();
  qv::setThreadProbeMode(ProbeMode::Overlapped);

  // Hops 1 and 2 answer; hops 3 and on wait for their time-outs when the cancel comes.
  const int trace = QvDoTracert(kServer, 3, 5000, 30, qv::currentThreadId(), 1);
  ASSERT_NE(trace, 0);
  expectSequence(messagesUntil(PM_TRACE_HOP_START), {hopStart(1)});
  expectSequence(messagesUntil(PM_TRACE_HOP_START), {hop(1, RouterChain::kRouter1), hopStart(2)});
  expectSequence(messagesUntil(PM_TRACE_HOP_START), {hop(2, RouterChain::kRouter2), hopStart(3)});
  EXPECT_EQ(QvCancelTracert(trace), 1);
  expectSequence(messagesWithin(300), {{PM_TRACE_DONE, 0, 0}});
  EXPECT_EQ(openSockets(), socketsBefore) << "the trace's socket is closed";

  // 80 answers at once; the silent ones hold their connects open when the cancel comes.
  auto ports = std::make_unique<int[]>(4);
  ports[0] = 80, ports[1] = 1755, ports[2] = 7001, ports[3] = 7002;
  const int probe = QvDoPortsProbe(kServer, 5000, ports.get(), 4, qv::currentThreadId(), 1);
  ASSERT_NE(probe, 0);
  expectSequence(messagesUntil(PM_PORT_CONNECTING, 2000), {connecting(80)});
  expectSequence(messagesUntil(PM_PORT_CONNECTING, 2000), {result(80, PORT_OPEN), progress(25), connecting(1755)});
  EXPECT_GT(openSockets(), socketsBefore + 1) << "the connects are open together";
  EXPECT_EQ(QvCancelPortsProbe(probe), 1);
  ports.reset();  // not read after the cancel has returned
  EXPECT_TRUE(messagesWithin(300).empty()) << "a cancelled port probe posts nothing more";
  EXPECT_EQ(openSockets(), socketsBefore) << "every connect's socket is closed";
  qv::setThreadProbeMode(ProbeMode::OneAtATime);
}

// With only a few descriptors left, connects take turns instead of failing, and leave some to
// the rest of the process.
TEST(OverlappedProbes, ConnectsTakeTurnsWhenTheDescriptorTableIsAlmostFull) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    StreamingPath path(nullptr);
    ASSERT_TRUE(path.ok()) << path.error();
    runCurrentTestIn(path.chain.client);
    return;
  }
  const std::vector<int> ports = {7001, 80, 7002, 554, 7003, 7004, 80, 7005};
  int used = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) used += entry->d_name[0] != '.';
    closedir(dir);
  }
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Fewer descriptors left than the probe keeps in reserve (the count above includes the
  // listing's own, so this leaves 9 free).
  rlimit few = before;
  few.rlim_cur = static_cast<rlim_t>(used + 8);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  const int socketsBefore = openSockets();
  int mostSocketsSeen = 0;
  qv::setThreadProbeMode(ProbeMode::Overlapped);
  const int handle = QvDoPortsProbe(kServer, 300, ports.data(), static_cast<int>(ports.size()), qv::currentThreadId(),
                                    1);
  qv::setThreadProbeMode(ProbeMode::OneAtATime);
  std::vector<qv::Message> got;
  while (got.empty() || got.back().id != PM_PORTS_DONE) {
    const auto next = nextMessage(kWatchdogMs);
    if (!next) break;
    got.push_back(*next);
    mostSocketsSeen = std::max(mostSocketsSeen, openSockets() - socketsBefore);
  }
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_NE(handle, 0);
  EXPECT_LE(mostSocketsSeen, 2) << "connects kept the descriptors the rest of the process needs";
  std::vector<Expected> want;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const auto port = static_cast<std::uint32_t>(ports[i]);
    const std::uint32_t state = port == 80 ? PORT_OPEN : port == 554 ? PORT_CLOSED : PORT_NO_ANSWER;
    want.insert(want.end(), {connecting(port), result(port, state),
                             progress(static_cast<std::uint32_t>((i + 1) * 100 / ports.size()))});
  }
  want.push_back({PM_PORTS_DONE, 1, 0});
  expectSequence(got, want);
}

TEST(OverlappedProbes, TheModeIsTheCallingThreadsAndNewThreadsStartOneAtATime) {
  EXPECT_EQ(qv::threadProbeMode(), ProbeMode::OneAtATime);
  qv::setThreadProbeMode(ProbeMode::Overlapped);
  ProbeMode seenElsewhere = ProbeMode::Overlapped;
  std::thread([&] { seenElsewhere = qv::threadProbeMode(); }).join();
  EXPECT_EQ(seenElsewhere, ProbeMode::OneAtATime);
  EXPECT_EQ(qv::threadProbeMode(), ProbeMode::Overlapped);
  qv::setThreadProbeMode(ProbeMode::OneAtATime);
}

}  // namespace
