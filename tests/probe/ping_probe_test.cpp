// ICMP echo for real: loopback and a silent host in namespaces of the test's own, through both
// kinds of ICMP socket (raw as root, the kernel's ping socket as an unprivileged user).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "icmp_packet.h"
#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/socket_errors.h"
#include "qvapi.h"
#include "run_command.h"
#include "test_network.h"

namespace {

using namespace qv::test;

constexpr const char* kSilentHost = "10.72.0.2";

void openPingSocketsIn(const std::string& netns) {
  ASSERT_TRUE(shell("ip netns exec " + netns + " sysctl -qw net.ipv4.ping_group_range='0 2147483647'"));
}

bool rawSocketsRefused() {
  const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == EPERM;
}

void expectLoopbackSequenceOfFour() {
  ASSERT_NE(QvDoPing("127.0.0.1", 1000, 4, qv::currentThreadId(), 1), 0);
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
  for (std::uint32_t t : secondsOf(got, PM_PING_REPLY)) EXPECT_LT(t, 1000u);
}

TEST(PingProbe, LoopbackSequenceThroughRawSocket) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  ASSERT_FALSE(rawSocketsRefused()) << "this variant runs as root";
  expectLoopbackSequenceOfFour();
}

TEST(PingProbe, LoopbackSequenceThroughDatagramSocket) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    TestNetns netns(NetnsOptions{});
    ASSERT_TRUE(netns.ok()) << netns.error();
    openPingSocketsIn(netns.name());
    runCurrentTestIn(netns.name(), "nobody");
    return;
  }
  ASSERT_TRUE(rawSocketsRefused()) << "this variant must run without the right to raw sockets";
  expectLoopbackSequenceOfFour();
}

TEST(PingProbe, ProgressIsTheIntegerShareOfEachRequest) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  const struct {
    int count;
    std::vector<std::uint32_t> progress;
  } cases[] = {
      {3, {33, 66, 99, 100}},
      {150,
       [] {
         std::vector<std::uint32_t> v(150, 0);  // 100 / 150 is 0
         v.push_back(100);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    ASSERT_NE(QvDoPing("127.0.0.1", 1000, c.count, qv::currentThreadId(), 1), 0);
    const auto got = messagesUntil(PM_PING_DONE);
    EXPECT_EQ(secondsOf(got, PM_PROGRESS), c.progress);
    EXPECT_EQ(secondsOf(got, PM_PING_REPLY).size(), static_cast<std::size_t>(c.count));
  }
}

TEST(PingProbe, SilentHostGivesOnlyTimeOutsAndFinishes) {
  QV_RUN_BESIDE_SILENT_HOST("10.72.0");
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
}

TEST(PingProbe, ForeignPacketDoesNotEndTheWait) {
  QV_RUN_BESIDE_SILENT_HOST("10.72.0");
  ASSERT_NE(QvDoPing(kSilentHost, 300, 2, qv::currentThreadId(), 1), 0);
  expectSequence(messagesUntil(PM_PROGRESS), {{PM_PING_SENT, 1, 0}, {PM_PROGRESS, PROGRESS_PING, 50}});

  // Someone else's echo traffic on this host: its reply reaches every raw ICMP socket.
  const int other = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  ASSERT_GE(other, 0);
  const auto request = qv::probe::buildEchoMessage(qv::probe::kIcmpEchoRequest,
                                                   static_cast<std::uint16_t>(getpid() ^ 0x5a5a), 7, 0);
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_GT(sendto(other, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback),
            0);
  close(other);

  // The reply is read and dropped: request 1 still gets its time-out, then request 2 goes out.
  expectSequence(messagesUntil(PM_PING_DONE), {{PM_PING_TIMEOUT, 1, 0},
                                               {PM_PING_SENT, 2, 0},
                                               {PM_PROGRESS, PROGRESS_PING, 100},
                                               {PM_PING_TIMEOUT, 2, 0},
                                               {PM_PROGRESS, PROGRESS_PING, 100},
                                               {PM_PING_DONE, 1, 0}});
}

TEST(PingProbe, CancelWhileWaitingPostsNothingMore) {
  QV_RUN_BESIDE_SILENT_HOST("10.72.0");
  const int handle = QvDoPing(kSilentHost, 5000, 4, qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  expectSequence(messagesUntil(PM_PROGRESS), {{PM_PING_SENT, 1, 0}, {PM_PROGRESS, PROGRESS_PING, 25}});
  EXPECT_EQ(QvCancelPing(handle), 1);
  EXPECT_TRUE(messagesWithin(200).empty());
}

TEST(IcmpProbes, AddressThatIsNotDottedFailsAtTheFirstSend) {
  QV_RUN_IN_NETNS(NetnsOptions{});
  const qv::ThreadId self = qv::currentThreadId();
  ASSERT_NE(QvDoPing("999.1.1.1", 1000, 4, self, 1), 0);
  expectSequence(messagesUntil(PM_PING_DONE),
                 {{PM_PING_SENT, 1, 0}, {PM_PROGRESS, PROGRESS_PING, 25}, {PM_PING_DONE, 0, PERR_BAD_ADDRESS}});
  ASSERT_NE(QvDoTracert("example", 3, 1000, 30, self, 1), 0);
  expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_HOP_START, 1, 0}, {PM_TRACE_DONE, 0, PERR_BAD_ADDRESS}});
  ASSERT_NE(QvDoPathchar("1.2.3", 1000, self, 1), 0);
  expectSequence(messagesUntil(PM_PATHCHAR_DONE), {{PM_PATHCHAR_START, 0, 0}, {PM_PATHCHAR_DONE, 0, PERR_BAD_ADDRESS}});
}

TEST(IcmpProbes, WithoutAnyIcmpSocketTheFinalMessageCarriesThePermissionCode) {
  if (!isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    TestNetns netns(NetnsOptions{});  // a new namespace keeps ping sockets closed ("1 0")
    ASSERT_TRUE(netns.ok()) << netns.error();
    runCurrentTestIn(netns.name(), "nobody");
    return;
  }
  const qv::ThreadId self = qv::currentThreadId();
  ASSERT_NE(QvDoPing("127.0.0.1", 1000, 4, self, 1), 0);
  expectSequence(messagesUntil(PM_PING_DONE), {{PM_PING_DONE, 0, qv::wsa::AccessDenied}});
  ASSERT_NE(QvDoTracert("127.0.0.1", 3, 1000, 30, self, 1), 0);
  expectSequence(messagesUntil(PM_TRACE_DONE), {{PM_TRACE_DONE, 0, qv::wsa::AccessDenied}});
  ASSERT_NE(QvDoPathchar("127.0.0.1", 1000, self, 1), 0);
  expectSequence(messagesUntil(PM_PATHCHAR_DONE), {{PM_PATHCHAR_DONE, 0, qv::wsa::AccessDenied}});
}

}  // namespace
