// The port probe over real TCP: a server namespace with an open, a refusing and a silent port,
// routers that answer host unreachable, and a local route that does.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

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

constexpr const char* kServer = "10.75.0.2";
constexpr const char* kServer6 = "fd75::2";

// client — server, dual-stack; over both families the server listens on 80, refuses 554, drops
// everything sent to 1755 and answers host (address) unreachable for 7070.
struct PortServer {
  PortServer() {
    client = network.addHost();
    server = network.addHost();
    network.link(client, "10.75.0.1/24 fd75::1/64", server, "10.75.0.2/24 fd75::2/64");
    network.filter(server, "input", "tcp dport 1755 drop");
    network.filter(server, "input", "tcp dport 7070 reject with icmp type host-unreachable");
    network.filter(server, "input", "tcp dport 7070 reject with icmpv6 type addr-unreachable");
    if (network.ok()) listener = std::make_unique<NetnsListener>(server, kServer, 80);
    if (network.ok()) listener6 = std::make_unique<NetnsListener>(server, kServer6, 80);
  }
  bool ok() const { return network.ok() && listener && listener->ok() && listener6 && listener6->ok(); }
  std::string error() const {
    if (!network.ok()) return network.error();
    if (!listener || !listener->ok()) return listener ? listener->error() : "";
    return listener6 ? listener6->error() : "";
  }

  TestNetwork network;
  std::string client, server;
  std::unique_ptr<NetnsListener> listener, listener6;
};

#define QV_RUN_AT_PORT_SERVER()           \
  if (!isNetnsChild()) {                  \
    QV_SKIP_WITHOUT_NAMESPACES();         \
    PortServer net;                       \
    ASSERT_TRUE(net.ok()) << net.error(); \
    runCurrentTestIn(net.client);         \
    return;                               \
  }

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(PortProbe, OpenRefusingAndSilentPortsInTheirOrder) {
  QV_RUN_AT_PORT_SERVER();
  const int ports[] = {80, 554, 1755};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(QvDoPortsProbe(kServer, 700, ports, 3, qv::currentThreadId(), 1), 0);
  const auto got = messagesUntil(PM_PORTS_DONE);
  expectSequence(got, {{PM_PORT_CONNECTING, 80, 0},
                       {PM_PORT_RESULT, 80, PORT_OPEN},
                       {PM_PROGRESS, PROGRESS_PORTS, 33},
                       {PM_PORT_CONNECTING, 554, 0},
                       {PM_PORT_RESULT, 554, PORT_CLOSED},
                       {PM_PROGRESS, PROGRESS_PORTS, 66},
                       {PM_PORT_CONNECTING, 1755, 0},
                       {PM_PORT_RESULT, 1755, PORT_NO_ANSWER},
                       {PM_PROGRESS, PROGRESS_PORTS, 100},
                       {PM_PORTS_DONE, 1, 0}});
  EXPECT_GE(millisSince(start), 700.0) << "the silent port's time-out was not waited for";
}

TEST(PortProbe, ProgressForSixPortsOnePortAndARepeatedPort) {
  QV_RUN_AT_PORT_SERVER();
  const struct {
    std::vector<int> ports;
    std::vector<std::uint32_t> progress;
  } cases[] = {
      {{80, 554, 80, 554, 80, 554}, {16, 33, 50, 66, 83, 100}},
      {{554}, {100}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(QvDoPortsProbe(kServer, 1000, c.ports.data(), static_cast<int>(c.ports.size()), qv::currentThreadId(), 1),
              0);
    const auto got = messagesUntil(PM_PORTS_DONE);
    EXPECT_EQ(secondsOf(got, PM_PROGRESS), c.progress);
    std::vector<std::uint32_t> connecting;
    for (const auto& m : got)
      if (m.id == PM_PORT_CONNECTING) connecting.push_back(static_cast<std::uint32_t>(m.wParam));
    EXPECT_EQ(connecting, std::vector<std::uint32_t>(c.ports.begin(), c.ports.end())) << "each listed port is tried";
  }
}

TEST(PortProbe, LoopbackPortsOpenAndClosed) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  // The child's own namespace: a listener on loopback, and a port next to it that nobody has.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(18555);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  const int ports[] = {18555, 18556};
  ASSERT_NE(QvDoPortsProbe("127.0.0.1", 1000, ports, 2, qv::currentThreadId(), 1), 0);
  expectSequence(messagesUntil(PM_PORTS_DONE), {{PM_PORT_CONNECTING, 18555, 0},
                                                {PM_PORT_RESULT, 18555, PORT_OPEN},
                                                {PM_PROGRESS, PROGRESS_PORTS, 50},
                                                {PM_PORT_CONNECTING, 18556, 0},
                                                {PM_PORT_RESULT, 18556, PORT_CLOSED},
                                                {PM_PROGRESS, PROGRESS_PORTS, 100},
                                                {PM_PORTS_DONE, 1, 0}});
  close(listener);
}

TEST(PortProbe, CancelWhileConnectingPostsNoResultAndNoDone) {
  QV_RUN_AT_PORT_SERVER();
  auto ports = std::make_unique<int[]>(2);
  ports[0] = 1755;
  ports[1] = 80;
  const int handle = QvDoPortsProbe(kServer, 5000, ports.get(), 2, qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  expectSequence(messagesUntil(PM_PORT_CONNECTING), {{PM_PORT_CONNECTING, 1755, 0}});
  EXPECT_EQ(QvCancelPortsProbe(handle), 1);
  // Once the cancel has returned the probe no longer reads the caller's array.
  ports.reset();
  EXPECT_TRUE(messagesWithin(300).empty());
}

TEST(PortProbe, HostUnreachableBehindARouterEndsTheRun) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    TestNetwork network;
    const std::string client = network.addHost();
    const std::string router = network.addHost();
    network.link(client, "10.76.1.2/24", router, "10.76.1.1/24");
    network.run(client, "ip route add default via 10.76.1.1");
    network.run(router, "sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0 && "
                        "ip route add unreachable 10.76.2.0/24");
    ASSERT_TRUE(network.ok()) << network.error();
    runCurrentTestIn(client);
    return;
  }
  const int ports[] = {80, 554, 1755};
  ASSERT_NE(QvDoPortsProbe("10.76.2.5", 3000, ports, 3, qv::currentThreadId(), 1), 0);
  // No result for 80; 554's connect has started when the run fails.
  expectSequence(
      messagesUntil(PM_PORTS_DONE),
      {{PM_PORT_CONNECTING, 80, 0}, {PM_PORT_CONNECTING, 554, 0}, {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}});
}

TEST(PortProbe, HostUnreachableOnTheLastOrOnlyPortFailsTheRun) {
  QV_RUN_AT_PORT_SERVER();
  const struct {
    std::vector<int> ports;
    std::vector<Expected> messages;
  } cases[] = {
      {{7070}, {{PM_PORT_CONNECTING, 7070, 0}, {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}}},
      {{80, 7070},
       {{PM_PORT_CONNECTING, 80, 0},
        {PM_PORT_RESULT, 80, PORT_OPEN},
        {PM_PROGRESS, PROGRESS_PORTS, 50},
        {PM_PORT_CONNECTING, 7070, 0},
        {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports.size());
    ASSERT_NE(QvDoPortsProbe(kServer, 3000, c.ports.data(), static_cast<int>(c.ports.size()), qv::currentThreadId(), 1),
              0);
    expectSequence(messagesUntil(PM_PORTS_DONE), c.messages);
  }
}

TEST(PortProbe, HostThatTheLocalRoutingTableMarksUnreachable) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    TestNetns netns(NetnsOptions{});
    ASSERT_TRUE(netns.ok()) << netns.error();
    ASSERT_TRUE(shell("ip -n " + netns.name() + " route add unreachable 10.77.0.0/24"));
    runCurrentTestIn(netns.name());
    return;
  }
  const int ports[] = {80, 554};
  ASSERT_NE(QvDoPortsProbe("10.77.0.9", 3000, ports, 2, qv::currentThreadId(), 1), 0);
  expectSequence(
      messagesUntil(PM_PORTS_DONE),
      {{PM_PORT_CONNECTING, 80, 0}, {PM_PORT_CONNECTING, 554, 0}, {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}});
}

// Over IPv6 the probe posts what it posts over IPv4, one at a time and overlapped alike.
TEST(PortProbe, OverIpv6OpenRefusingSilentAndUnreachablePortsBothWays) {
  QV_RUN_AT_PORT_SERVER();
  const int ports[] = {80, 554, 1755};
  const int unreachable[] = {80, 7070};
  for (const auto mode : {qv::ProbeMode::OneAtATime, qv::ProbeMode::Overlapped}) {
    SCOPED_TRACE(mode == qv::ProbeMode::Overlapped ? "overlapped" : "one at a time");
    qv::setThreadProbeMode(mode);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(QvDoPortsProbe(kServer6, 700, ports, 3, qv::currentThreadId(), 1), 0);
    expectSequence(messagesUntil(PM_PORTS_DONE), {{PM_PORT_CONNECTING, 80, 0},
                                                  {PM_PORT_RESULT, 80, PORT_OPEN},
                                                  {PM_PROGRESS, PROGRESS_PORTS, 33},
                                                  {PM_PORT_CONNECTING, 554, 0},
                                                  {PM_PORT_RESULT, 554, PORT_CLOSED},
                                                  {PM_PROGRESS, PROGRESS_PORTS, 66},
                                                  {PM_PORT_CONNECTING, 1755, 0},
                                                  {PM_PORT_RESULT, 1755, PORT_NO_ANSWER},
                                                  {PM_PROGRESS, PROGRESS_PORTS, 100},
                                                  {PM_PORTS_DONE, 1, 0}});
    EXPECT_GE(millisSince(start), 700.0);
    // The uncompressed spelling of the same address is the same host.
    ASSERT_NE(QvDoPortsProbe("FD75:0:0:0:0:0:0:0002", 2000, unreachable, 2, qv::currentThreadId(), 1), 0);
    expectSequence(messagesUntil(PM_PORTS_DONE), {{PM_PORT_CONNECTING, 80, 0},
                                                  {PM_PORT_RESULT, 80, PORT_OPEN},
                                                  {PM_PROGRESS, PROGRESS_PORTS, 50},
                                                  {PM_PORT_CONNECTING, 7070, 0},
                                                  {PM_PORTS_DONE, 0, qv::wsa::HostUnreachable}});
  }
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
}

TEST(PortProbe, AddressThatIsNotDottedFailsBeforeAnyConnect) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  const int ports[] = {80};
  for (const char* host : {"localhost", "fd75::2%lo", "[fd75::2]", "fd75:::2"}) {
    SCOPED_TRACE(host);
    ASSERT_NE(QvDoPortsProbe(host, 1000, ports, 1, qv::currentThreadId(), 1), 0);
    expectSequence(messagesUntil(PM_PORTS_DONE), {{PM_PORTS_DONE, 0, PERR_BAD_ADDRESS}});
  }
}

}  // namespace
