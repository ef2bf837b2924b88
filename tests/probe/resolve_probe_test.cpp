// Name resolution for real, from hosts files and name servers of the tests' own namespaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <thread>

#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "probe_handle.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/thread.h"
#include "qv/platform/window.h"
#include "qvapi.h"

namespace {

using qv::Message;
using qv::test::messagesUntil;
using qv::test::messagesWithin;
using qv::test::expectSequence;
using qv::test::NetnsOptions;

std::uint32_t ip(const char* dotted) { return inet_addr(dotted); }

NetnsOptions hostsFile() {
  NetnsOptions options;
  // Three lines for one name, deliberately not in numeric order.
  options.hosts =
      "127.0.0.1 localhost\n"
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
  expectSequence(messagesUntil(PM_RESOLVE_DONE),
                 {{PM_RESOLVE_ADDRESS, ip("10.20.30.40"), 0}, {PM_RESOLVE_DONE, 1, 0}}, 0);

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
  const auto tookMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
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

}  // namespace
