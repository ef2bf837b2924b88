// Every start function refuses bad arguments at once: result 0, no thread, no message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "argument_checks.h"
#include "message_wait.h"
#include "netns_child.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/thread.h"
#include "qv/platform/window.h"
#include "qvapi.h"

namespace {

using qv::probe::pathcharArgumentsValid;
using qv::probe::pingArgumentsValid;
using qv::probe::portsArgumentsValid;
using qv::probe::replyTargetValid;
using qv::probe::resolveArgumentsValid;
using qv::probe::tracertArgumentsValid;

struct Row {
  const char* what;
  bool accepted;
  std::function<int(unsigned target, int isThread)> start;   // through the export
  std::function<bool(unsigned target, int isThread)> check;  // the check alone
  std::function<int(int handle)> cancel;
  bool startsToday = false;  // the probes without a thread of their own yet refuse every start
};

const std::string kHost254 = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                             std::string(62, 'd');
const std::string kHost255 = kHost254 + "e";
const int kPorts[] = {80, 554};
const int kPortBeyond16Bits[] = {80, 70000};
const int kNegativePort[] = {-1, 80};
const int kPortsAtTheBounds[] = {0, 65535};

Row resolveRow(const char* what, bool accepted, const char* host) {
  return {what,
          accepted,
          [host](unsigned t, int th) { return QvResolveDNS(host, t, th); },
          [host](unsigned t, int th) { return resolveArgumentsValid(host, t) && replyTargetValid(t, th); },
          QvCancelResolve,
          true};
}
Row pingRow(const char* what, bool accepted, const char* host, int timeout, int count) {
  return {what, accepted, [=](unsigned t, int th) { return QvDoPing(host, timeout, count, t, th); },
          [=](unsigned t, int th) { return pingArgumentsValid(host, timeout, count, t) && replyTargetValid(t, th); },
          QvCancelPing};
}
Row traceRow(const char* what, bool accepted, const char* host, int probes, int timeout, int hops) {
  return {what, accepted, [=](unsigned t, int th) { return QvDoTracert(host, probes, timeout, hops, t, th); },
          [=](unsigned t, int th) {
            return tracertArgumentsValid(host, probes, timeout, hops, t) && replyTargetValid(t, th);
          },
          QvCancelTracert};
}
Row pathcharRow(const char* what, bool accepted, const char* host, int timeout) {
  return {what, accepted, [=](unsigned t, int th) { return QvDoPathchar(host, timeout, t, th); },
          [=](unsigned t, int th) { return pathcharArgumentsValid(host, timeout, t) && replyTargetValid(t, th); },
          QvCancelPathchar};
}
Row portsRow(const char* what, bool accepted, const char* host, int timeout, const int* ports, int count) {
  return {what, accepted, [=](unsigned t, int th) { return QvDoPortsProbe(host, timeout, ports, count, t, th); },
          [=](unsigned t, int th) {
            return portsArgumentsValid(host, timeout, ports, count, t) && replyTargetValid(t, th);
          },
          QvCancelPortsProbe};
}

enum class Target { OwnThread, NoTarget, DeadWindow, LiveWindow, UnknownThread };

TEST(ArgumentChecks, EveryStartFunctionRefusesBadArgumentsAtOnce) {
  // Accepted look-ups run for real, so the names must come from a hosts file of our own.
  QV_RUN_IN_NETNS(qv::test::NetnsOptions{});

  const qv::WindowHandle live = qv::createWindow(qv::defWindowProc);
  const qv::WindowHandle dead = qv::createWindow(qv::defWindowProc);
  ASSERT_TRUE(qv::destroyWindow(dead));
  const auto targetOf = [&](Target t) -> std::pair<unsigned, int> {
    switch (t) {
      case Target::OwnThread: return {qv::currentThreadId(), 1};
      case Target::NoTarget: return {0, 1};
      case Target::DeadWindow: return {dead, 0};
      case Target::LiveWindow: return {live, 0};
      case Target::UnknownThread: return {0x7ffffff0u, 1};
    }
    return {0, 0};
  };

  struct Case {
    Row row;
    Target target;
  };
  const Case cases[] = {
      {resolveRow("resolve: no host", false, nullptr), Target::OwnThread},
      {resolveRow("resolve: empty host", false, ""), Target::OwnThread},
      {resolveRow("resolve: 255 characters", false, kHost255.c_str()), Target::OwnThread},
      {resolveRow("resolve: 254 characters", true, kHost254.c_str()), Target::OwnThread},
      {resolveRow("resolve: target 0", false, "localhost"), Target::NoTarget},
      {resolveRow("resolve: window that names no window", false, "localhost"), Target::DeadWindow},
      {resolveRow("resolve: live window", true, "localhost"), Target::LiveWindow},
      {resolveRow("resolve: any thread identifier", true, "localhost"), Target::UnknownThread},
      {pingRow("ping: no host", false, nullptr, 1000, 4), Target::OwnThread},
      {pingRow("ping: count 0", false, "127.0.0.1", 1000, 0), Target::OwnThread},
      {pingRow("ping: timeout 0 is accepted", true, "127.0.0.1", 0, 4), Target::OwnThread},
      {pingRow("ping: negative timeout", false, "127.0.0.1", -1, 4), Target::OwnThread},
      {pingRow("ping: target 0", false, "127.0.0.1", 1000, 4), Target::NoTarget},
      {pingRow("ping: window that names no window", false, "127.0.0.1", 1000, 4), Target::DeadWindow},
      {traceRow("trace: no host", false, nullptr, 3, 1000, 30), Target::OwnThread},
      {traceRow("trace: probes per hop 0", false, "127.0.0.1", 0, 1000, 30), Target::OwnThread},
      {traceRow("trace: timeout 0", false, "127.0.0.1", 3, 0, 30), Target::OwnThread},
      {traceRow("trace: negative timeout", false, "127.0.0.1", 3, -1000, 30), Target::OwnThread},
      {traceRow("trace: max hops 0", false, "127.0.0.1", 3, 1000, 0), Target::OwnThread},
      {traceRow("trace: target 0", false, "127.0.0.1", 3, 1000, 30), Target::NoTarget},
      {traceRow("trace: window that names no window", false, "127.0.0.1", 3, 1000, 30), Target::DeadWindow},
      {traceRow("trace: all set", true, "127.0.0.1", 3, 1000, 30), Target::OwnThread},
      {pathcharRow("pathchar: no host", false, nullptr, 1000), Target::OwnThread},
      {pathcharRow("pathchar: timeout 0", false, "127.0.0.1", 0), Target::OwnThread},
      {pathcharRow("pathchar: negative timeout", false, "127.0.0.1", -1), Target::OwnThread},
      {pathcharRow("pathchar: target 0", false, "127.0.0.1", 1000), Target::NoTarget},
      {pathcharRow("pathchar: window that names no window", false, "127.0.0.1", 1000), Target::DeadWindow},
      {pathcharRow("pathchar: all set", true, "127.0.0.1", 1000), Target::OwnThread},
      {portsRow("ports: no host", false, nullptr, 3000, kPorts, 2), Target::OwnThread},
      {portsRow("ports: timeout 0", false, "127.0.0.1", 0, kPorts, 2), Target::OwnThread},
      {portsRow("ports: negative timeout", false, "127.0.0.1", -1, kPorts, 2), Target::OwnThread},
      {portsRow("ports: port 70000", false, "127.0.0.1", 3000, kPortBeyond16Bits, 2), Target::OwnThread},
      {portsRow("ports: port -1", false, "127.0.0.1", 3000, kNegativePort, 2), Target::OwnThread},
      {portsRow("ports: ports 0 and 65535", true, "127.0.0.1", 3000, kPortsAtTheBounds, 2), Target::OwnThread},
      {portsRow("ports: no port array", false, "127.0.0.1", 3000, nullptr, 2), Target::OwnThread},
      {portsRow("ports: port count 0", false, "127.0.0.1", 3000, kPorts, 0), Target::OwnThread},
      {portsRow("ports: negative port count", false, "127.0.0.1", 3000, kPorts, -2), Target::OwnThread},
      {portsRow("ports: target 0", false, "127.0.0.1", 3000, kPorts, 2), Target::NoTarget},
      {portsRow("ports: window that names no window", false, "127.0.0.1", 3000, kPorts, 2), Target::DeadWindow},
      {portsRow("ports: all set", true, "127.0.0.1", 3000, kPorts, 2), Target::OwnThread},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.what);
    const auto [target, isThread] = targetOf(c.target);
    EXPECT_EQ(c.row.check(target, isThread), c.row.accepted);
    if (!c.row.accepted) {
      const std::size_t threadsBefore = qv::liveThreadCount();
      EXPECT_EQ(c.row.start(target, isThread), 0);
      EXPECT_EQ(qv::liveThreadCount(), threadsBefore) << "a refused start made a thread";
      EXPECT_TRUE(qv::test::messagesWithin(20).empty()) << "a refused start posted a message";
    } else if (c.row.startsToday) {
      const int handle = c.row.start(target, isThread);
      EXPECT_NE(handle, 0);
      EXPECT_EQ(c.row.cancel(handle), 1);
      qv::test::messagesWithin(20);
    }
  }
  qv::destroyWindow(live);
}

}  // namespace
