// The bookkeeping of a port probe with connects in flight: which port is connected next, and
// the messages in the one-at-a-time order whatever order the outcomes come in.
#include <gtest/gtest.h>

#include <string>

#include "port_requests.h"
#include "qv/platform/socket_errors.h"

namespace {

using namespace qv::probe;
using Kind = PortRequests::Report::Kind;
using Outcome = PortRequests::Outcome;

// The reports due now: "C0" connecting port 0, "R0:1/33" result 1 and progress 33, "F", "E24".
std::string reports(PortRequests& p) {
  std::string text;
  for (;;) {
    const auto r = p.nextReport();
    if (r.kind == Kind::None) return text;
    if (!text.empty()) text += ' ';
    switch (r.kind) {
      case Kind::Connecting: text += "C" + std::to_string(r.index); break;
      case Kind::Result:
        text += "R" + std::to_string(r.index) + ":" + std::to_string(r.state) + "/" + std::to_string(r.percent);
        break;
      case Kind::Finished: text += "F"; break;
      case Kind::Failed: text += "E" + std::to_string(r.error); break;
      case Kind::None: break;
    }
  }
}

unsigned connectAll(PortRequests& p) {
  unsigned n = 0;
  for (; p.nextToConnect(); ++n) p.connecting();
  return n;
}

TEST(PortRequests, OutcomesInAnyOrderAreReportedInPortOrder) {
  PortRequests p(3);
  EXPECT_EQ(connectAll(p), 3u) << "every port is connected at once";
  EXPECT_EQ(reports(p), "C0");
  EXPECT_TRUE(p.ended(2, Outcome::NoAnswer));
  EXPECT_TRUE(p.ended(1, Outcome::Closed));
  EXPECT_EQ(reports(p), "") << "port 0 comes first";
  EXPECT_TRUE(p.ended(0, Outcome::Open));
  EXPECT_EQ(reports(p), "R0:1/33 C1 R1:2/66 C2 R2:3/100 F");
  EXPECT_TRUE(p.over());
  EXPECT_FALSE(p.nextToConnect());
}

TEST(PortRequests, SixPortsGiveTheProgressOfTheOneAtATimeProbe) {
  PortRequests p(6);
  connectAll(p);
  for (unsigned i = 0; i < 6; ++i) p.ended(i, Outcome::NoAnswer);
  EXPECT_EQ(reports(p), "C0 R0:3/16 C1 R1:3/33 C2 R2:3/50 C3 R3:3/66 C4 R4:3/83 C5 R5:3/100 F");
}

TEST(PortRequests, AnUnreachablePortReportsTheNextPortsConnectThenFails) {
  PortRequests p(4);
  connectAll(p);
  p.ended(2, Outcome::Open);
  p.ended(1, Outcome::HostUnreachable);
  p.ended(0, Outcome::Open);
  EXPECT_EQ(reports(p), "C0 R0:1/25 C1 C2 E10065") << "no result for the unreachable port nor the next";
  EXPECT_FALSE(p.ended(3, Outcome::Open));
}

TEST(PortRequests, AnUnreachableLastPortFailsTheRun) {
  for (unsigned count : {1u, 2u}) {
    PortRequests p(count);
    connectAll(p);
    for (unsigned i = 0; i + 1 < count; ++i) p.ended(i, Outcome::Closed);
    p.ended(count - 1, Outcome::HostUnreachable);
    EXPECT_EQ(reports(p), count == 1 ? "C0 E10065" : "C0 R0:2/50 C1 E10065");
  }
}

TEST(PortRequests, NothingIsConnectedBeyondThePortAfterAnUnreachableOne) {
  PortRequests p(200);
  EXPECT_EQ(connectAll(p), PortRequests::kWindow);
  p.ended(0, Outcome::HostUnreachable);
  EXPECT_EQ(reports(p), "C0 C1 E10065");
  EXPECT_FALSE(p.nextToConnect());
}

TEST(PortRequests, ASocketRefusedEndsTheRunBeforeThatPortIsReported) {
  PortRequests p(3);
  p.connecting();
  p.failedBeforeConnecting(10024);
  EXPECT_FALSE(p.nextToConnect()) << "no port after it is needed";
  EXPECT_EQ(reports(p), "C0");
  p.ended(0, Outcome::Open);
  EXPECT_EQ(reports(p), "R0:1/33 E10024") << "no 'connecting' for the port without a socket";
}

TEST(PortRequests, AnAddressThatIsNotDottedFailsBeforeAnyConnect) {
  PortRequests p(2);
  p.failedBeforeConnecting(24);
  EXPECT_EQ(reports(p), "E24");
}

TEST(PortRequests, AConnectCallThatFailsEndsTheRunAfterItsConnecting) {
  PortRequests p(3);
  p.connecting();
  p.failedToConnect(10022);
  EXPECT_EQ(reports(p), "C0");
  p.ended(0, Outcome::Closed);
  EXPECT_EQ(reports(p), "R0:2/33 C1 E10022");
}

TEST(PortRequests, AfterAnUnreachablePortTheNextPortsOwnFailureWins) {
  PortRequests socketRefused(3);
  socketRefused.connecting();
  socketRefused.ended(0, Outcome::HostUnreachable);
  socketRefused.failedBeforeConnecting(10024);
  EXPECT_EQ(reports(socketRefused), "C0 E10024");

  PortRequests connectFailed(3);
  connectFailed.connecting();
  connectFailed.ended(0, Outcome::HostUnreachable);
  connectFailed.failedToConnect(10022);
  EXPECT_EQ(reports(connectFailed), "C0 C1 E10022");
}

TEST(PortRequests, MorePortsThanTheWindowMoveOnAsTheyAreReported) {
  PortRequests p(150);
  unsigned connected = connectAll(p);
  EXPECT_EQ(connected, PortRequests::kWindow);
  std::string last;
  for (unsigned i = 0; i < 150; ++i) {
    EXPECT_TRUE(p.ended(i, Outcome::Closed)) << i;
    last = reports(p);
    connected += connectAll(p);
  }
  EXPECT_EQ(connected, 150u);
  EXPECT_EQ(last, "R149:2/100 F");
  EXPECT_FALSE(p.ended(3, Outcome::Open)) << "a port already reported";
}

}  // namespace
