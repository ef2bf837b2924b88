// Name resolution for real, from hosts files and name servers of the tests' own namespaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>

#include <chrono>
#include <thread>

#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "probe_handle.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/text_table.h"
#include "qv/platform/thread.h"
#include "qv/platform/window.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using qv::Message;
using qv::test::expectSequence;
using qv::test::messagesUntil;
using qv::test::messagesWithin;
using qv::test::NetnsOptions;

std::uint32_t ip(const char* dotted) { return inet_addr(dotted); }

NetnsOptions hostsFile() {
  NetnsOptions options;
  // Three lines for one name, deliberately not in numeric order.
  options.hosts = "127.0.0.1 localhost\n"
                  "10.9.0.3 triple.test\n"
                  "10.9.0.1 triple.test\n"
                  "10.9.0.2 triple.test\n";
  return options;
}

NetnsOptions silentResolver() {
  NetnsOptions options;
  options.nsswitch = "hosts: files dns\n";
  options.silentNameServer = true;
  return options;
}

TEST(ResolveProbe, FindsLocalhostAndReportsToTheThread) {
  QV_RUN_IN_NETNS(hostsFile());
  const int handle = QvResolveDNS("localhost", qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  expectSequence(messagesUntil(PM_RESOLVE_DONE), {{PM_RESOLVE_ADDRESS, ip("127.0.0.1"), 0}, {PM_RESOLVE_DONE, 1, 0}},
                 0);
}

TEST(ResolveProbe, ReportsEveryAddressInTheLookUpsOrderToTheWindow) {
  QV_RUN_IN_NETNS(hostsFile());
  const qv::WindowHandle window = qv::createWindow(qv::defWindowProc);
  ASSERT_NE(QvResolveDNS("triple.test", window, 0), 0);
  expectSequence(messagesUntil(PM_RESOLVE_DONE),
                 {{PM_RESOLVE_ADDRESS, ip("10.9.0.3"), 0},
                  {PM_RESOLVE_ADDRESS, ip("10.9.0.1"), 0},
                  {PM_RESOLVE_ADDRESS, ip("10.9.0.2"), 0},
                  {PM_RESOLVE_DONE, 1, 0}},
                 window);
  qv::destroyWindow(window);
}

TEST(ResolveProbe, DottedAddressAndUnknownName) {
  QV_RUN_IN_NETNS(hostsFile());
  const qv::ThreadId self = qv::currentThreadId();
  ASSERT_NE(QvResolveDNS("10.20.30.40", self, 1), 0);
  expectSequence(messagesUntil(PM_RESOLVE_DONE), {{PM_RESOLVE_ADDRESS, ip("10.20.30.40"), 0}, {PM_RESOLVE_DONE, 1, 0}},
                 0);

  ASSERT_NE(QvResolveDNS("nowhere.test", self, 1), 0);
  expectSequence(messagesUntil(PM_RESOLVE_DONE), {{PM_RESOLVE_DONE, 0, qv::wsa::HostNotFound}}, 0);
}

TEST(ResolveProbe, CancelWhileTheResolverHangsReturnsPromptlyAndPostsNothing) {
  QV_RUN_IN_NETNS(silentResolver());
  const qv::ThreadId self = qv::currentThreadId();
  // Two look-ups pending at once have distinct 16-bit handles.
  const int first = QvResolveDNS("hang.test", self, 1);
  const int second = QvResolveDNS("hang2.test", self, 1);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_LE(first, 0xFFFF);
  EXPECT_LE(second, 0xFFFF);
  EXPECT_NE(first, second);
  EXPECT_TRUE(messagesWithin(300).empty()) << "the look-up should still be pending";

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(QvCancelResolve(first), 1);
  const auto tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The resolver would take ten seconds; the cancel must not wait for it.
  EXPECT_LT(tookMs, 1000.0);
  EXPECT_EQ(QvCancelResolve(second), 1);
  EXPECT_TRUE(messagesWithin(200).empty()) << "a cancelled look-up posted a message";

  // The handle of a cancelled look-up still names its ended thread; cancelling again is at once.
  const auto thread = qv::probe::readProbeHandle(first);
  ASSERT_NE(thread.threadHandle, 0);
  EXPECT_TRUE(qv::threadHasEnded(static_cast<qv::ThreadHandle>(thread.threadHandle)));
  EXPECT_EQ(qv::threadExitCode(static_cast<qv::ThreadHandle>(thread.threadHandle)), 3);
  EXPECT_EQ(QvCancelResolve(first), 1);
  EXPECT_EQ(QvCancelResolve(0), 0);
}

TEST(ResolveProbe, ClosingQueueWhileWaitingEndsAsFailureWithoutCode) {
  QV_RUN_IN_NETNS(silentResolver());
  const int handle = QvResolveDNS("hang.test", qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  const auto thread = qv::probe::readProbeHandle(handle);
  ASSERT_TRUE(qv::postThreadMessage(static_cast<qv::ThreadId>(thread.threadId), qv::WM_QUIT, 0, 0));
  expectSequence(messagesUntil(PM_RESOLVE_DONE), {{PM_RESOLVE_DONE, 0, 0}}, 0);
}

TEST(ResolveProbe, CancellingAnEndedLookUpReturnsAtOnceAndPostsNothing) {
  QV_RUN_IN_NETNS(hostsFile());
  const int handle = QvResolveDNS("localhost", qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  ASSERT_EQ(messagesUntil(PM_RESOLVE_DONE).size(), 2u);
  const auto thread = qv::probe::readProbeHandle(handle);
  ASSERT_TRUE(qv::waitForThread(static_cast<qv::ThreadHandle>(thread.threadHandle)));
  EXPECT_EQ(QvCancelResolve(handle), 1);
  EXPECT_TRUE(messagesWithin(100).empty());
}

TEST(ResolveProbe, TargetWindowGoneMeanwhileTheWorkerStillEnds) {
  QV_RUN_IN_NETNS(hostsFile());
  const qv::WindowHandle window = qv::createWindow(qv::defWindowProc);
  const int handle = QvResolveDNS("triple.test", window, 0);
  ASSERT_NE(handle, 0);
  qv::destroyWindow(window);
  const auto thread = qv::probe::readProbeHandle(handle);
  ASSERT_TRUE(qv::waitForThread(static_cast<qv::ThreadHandle>(thread.threadHandle)));
  EXPECT_EQ(qv::threadExitCode(static_cast<qv::ThreadHandle>(thread.threadHandle)), 1);
}

// Names with IPv4 and IPv6 addresses, looked up on a host whose link has the families given.
struct Ipv6Names {
  explicit Ipv6Names(const std::string& clientAddresses) {
    client = network.addHost();
    peer = network.addHost();
    network.link(client, clientAddresses, peer, "10.9.1.2/24 fd09::2/64");
    network.setHosts(client, "127.0.0.1 localhost\n"
                             "10.9.1.7 dual.test\n"
                             "fd09::0007 dual.test\n"
                             "2001:db8:0:0:0:0:0:9 dual.test\n"
                             "fd09::8 six.test\n"
                             "10.9.1.5 four.test\n"
                             "10.9.1.4 four.test\n");
  }
  qv::test::TestNetwork network;
  std::string client, peer;
};

// The addresses a run of the probe posted, as text, in their order ("v4 10.9.1.7", "v6 fd09::7").
std::vector<std::string> addressesOf(const std::vector<Message>& got) {
  std::vector<std::string> texts;
  for (const auto& m : got) {
    if (m.id == PM_RESOLVE_ADDRESS) {
      in_addr a{};
      a.s_addr = static_cast<std::uint32_t>(m.wParam);
      texts.push_back(std::string("v4 ") + inet_ntoa(a));
    }
    if (m.id == PM_RESOLVE_ADDRESS6) texts.push_back("v6 " + qv::test::takeAddressText(m));
  }
  return texts;
}

// What getaddrinfo itself answers here, in its order: the order the probe must keep.
std::vector<std::string> systemOrder(const char* host, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  std::vector<std::string> texts;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0) return texts;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
      texts.push_back(std::string("v4 ") + text);
    } else {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
      texts.push_back(std::string("v6 ") + text);
    }
  }
  freeaddrinfo(list);
  return texts;
}

std::vector<Message> resolveWith(qv::ResolveFamilies families, const char* host) {
  qv::setThreadResolveFamilies(families);
  const int handle = QvResolveDNS(host, qv::currentThreadId(), 1);
  qv::setThreadResolveFamilies(qv::ResolveFamilies::Ipv4);
  EXPECT_NE(handle, 0);
  return messagesUntil(PM_RESOLVE_DONE);
}

TEST(ResolveProbe, DualStackHostGivesBothFamiliesInGetaddrinfosOrder) {
  if (!qv::test::isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    Ipv6Names names("10.9.1.1/24 fd09::1/64");
    ASSERT_TRUE(names.network.ok()) << names.network.error();
    qv::test::runCurrentTestIn(names.client);
    return;
  }
  auto got = resolveWith(qv::ResolveFamilies::Any, "dual.test");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, PM_RESOLVE_DONE);
  EXPECT_EQ(got.back().wParam, 1u);
  const auto any = addressesOf(got);
  EXPECT_EQ(any.size(), 3u);
  EXPECT_EQ(any, systemOrder("dual.test", AF_UNSPEC));
  // The compressed form, whatever the hosts file wrote.
  EXPECT_NE(std::find(any.begin(), any.end(), "v6 fd09::7"), any.end());
  EXPECT_NE(std::find(any.begin(), any.end(), "v6 2001:db8::9"), any.end());

  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Ipv6, "dual.test")), systemOrder("dual.test", AF_INET6));
  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Ipv6, "six.test")), std::vector<std::string>{"v6 fd09::8"});
  // A thread that never asked gets the IPv4 messages only, exactly as before.
  expectSequence(resolveWith(qv::ResolveFamilies::Ipv4, "dual.test"),
                 {{PM_RESOLVE_ADDRESS, ip("10.9.1.7"), 0}, {PM_RESOLVE_DONE, 1, 0}}, 0);
  const int handle = QvResolveDNS("six.test", qv::currentThreadId(), 1);
  ASSERT_NE(handle, 0);
  const auto v4only = messagesUntil(PM_RESOLVE_DONE);
  ASSERT_EQ(v4only.size(), 1u);
  EXPECT_EQ(v4only[0].wParam, 0u);
  // An IPv6 literal resolves to itself, compressed.
  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Any, "FD09:0::0:8")), std::vector<std::string>{"v6 fd09::8"});
  // Every key was taken out by the receiver: none is left behind.
  for (const auto& m : got) {
    if (m.id == PM_RESOLVE_ADDRESS6) {
      EXPECT_FALSE(qv::textTableGet(static_cast<std::uint16_t>(m.wParam)).has_value());
    }
  }
}

TEST(ResolveProbe, Ipv6OnlyHostGetsOnlyIpv6Addresses) {
  if (!qv::test::isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    Ipv6Names names("fd09::1/64");
    ASSERT_TRUE(names.network.ok()) << names.network.error();
    qv::test::runCurrentTestIn(names.client);
    return;
  }
  const auto any = addressesOf(resolveWith(qv::ResolveFamilies::Any, "dual.test"));
  EXPECT_EQ(any, systemOrder("dual.test", AF_UNSPEC));
  ASSERT_EQ(any.size(), 2u);
  for (const auto& a : any) EXPECT_EQ(a.substr(0, 3), "v6 ");
  // An unknown name fails as it does over IPv4.
  const auto got = resolveWith(qv::ResolveFamilies::Any, "nowhere.test");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(got[0].lParam), static_cast<std::uint32_t>(qv::wsa::HostNotFound));
}

// A host with IPv4 addresses only: asking for both families changes no message of its resolution.
TEST(ResolveProbe, Ipv4OnlyHostGivesTheSameMessagesWhateverTheFamiliesAsked) {
  if (!qv::test::isNetnsChild()) {
    QV_SKIP_WITHOUT_NAMESPACES();
    Ipv6Names names("10.9.1.1/24 fd09::1/64");
    ASSERT_TRUE(names.network.ok()) << names.network.error();
    qv::test::runCurrentTestIn(names.client);
    return;
  }
  const std::vector<qv::test::Expected> want = {
      {PM_RESOLVE_ADDRESS, ip("10.9.1.5"), 0}, {PM_RESOLVE_ADDRESS, ip("10.9.1.4"), 0}, {PM_RESOLVE_DONE, 1, 0}};
  expectSequence(resolveWith(qv::ResolveFamilies::Ipv4, "four.test"), want, 0);
  expectSequence(resolveWith(qv::ResolveFamilies::Any, "four.test"), want, 0);
  const auto six = resolveWith(qv::ResolveFamilies::Ipv6, "four.test");
  ASSERT_EQ(six.size(), 1u);
  EXPECT_EQ(six[0].id, PM_RESOLVE_DONE);
  EXPECT_EQ(six[0].wParam, 0u);
}

// On a machine with loopback addresses alone, names and literals still resolve with both
// families asked for; a literal of the other family is no answer.
TEST(ResolveProbe, LoopbackOnlyMachineAndLiteralsResolveWithBothFamilies) {
  QV_RUN_IN_NETNS(hostsFile());
  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Any, "localhost")), std::vector<std::string>{"v4 127.0.0.1"});
  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Any, "0::1")), std::vector<std::string>{"v6 ::1"});
  EXPECT_EQ(addressesOf(resolveWith(qv::ResolveFamilies::Any, "10.20.30.40")),
            std::vector<std::string>{"v4 10.20.30.40"});
  expectSequence(resolveWith(qv::ResolveFamilies::Ipv6, "10.20.30.40"), {{PM_RESOLVE_DONE, 0, qv::wsa::NoData}}, 0);
}

}  // namespace
