// Echo, route trace and bandwidth series over IPv6 (ICMPv6, raw and datagram sockets, one at a
// time and overlapped) across the dual-stack router chain: each posts what its IPv4 run posts
// over the same hosts, message for message, with PM_TRACE_HOP6 and the routers' IPv6 addresses
// where the IPv4 trace has PM_TRACE_HOP and their IPv4 ones.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <map>
#include <string>
#include <vector>

#include "message_wait.h"
#include "netns_child.h"
#include "probe_expect.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using namespace qv::test;

constexpr const char* kUnreachable4 = "10.79.0.1";  // router 1 has no way there and says so
constexpr const char* kUnreachable6 = "fd79::1";

// A message as the comparison sees it: the id (a v6 hop as a hop), the first parameter without a
// mean round trip, and what the second holds: a responder's address, or nothing worth comparing.
struct Seen {
  std::uint32_t id;
  std::uint32_t first;
  std::string responder;
  bool operator==(const Seen& other) const {
    return id == other.id && first == other.first && responder == other.responder;
  }
};

std::string describe(const std::vector<Seen>& seen) {
  std::string text;
  for (const auto& s : seen) text += std::to_string(s.id) + "(" + std::to_string(s.first) + "," + s.responder + ") ";
  return text;
}

// The IPv4 names of the chain's nodes in IPv6.
std::string asIpv6(const std::string& v4) {
  static const std::map<std::string, std::string> names = {{RouterChain::kRouter1, RouterChain::kRouter1v6},
                                                           {RouterChain::kRouter2, RouterChain::kRouter2v6},
                                                           {RouterChain::kDestination, RouterChain::kDestination6},
                                                           {"10.71.1.1", "fd71:1::1"}};
  const auto it = names.find(v4);
  return it == names.end() ? "?" + v4 : it->second;
}

std::vector<Seen> normalised(const std::vector<qv::Message>& got, bool ipv6) {
  std::vector<Seen> seen;
  for (const auto& m : got) {
    Seen s{m.id, static_cast<std::uint32_t>(m.wParam), {}};
    if (m.id == PM_TRACE_HOP6) {
      EXPECT_TRUE(ipv6) << "an IPv6 hop in an IPv4 trace";
      s.id = PM_TRACE_HOP;
      s.first &= 0xFFFFu;
      if (m.lParam != 0) s.responder = takeAddressText({m.window, m.id, static_cast<qv::WParam>(m.lParam), 0});
    } else if (m.id == PM_TRACE_HOP) {
      EXPECT_FALSE(ipv6) << "an IPv4 hop in an IPv6 trace";
      s.first &= 0xFFFFu;
      in_addr a{};
      a.s_addr = static_cast<std::uint32_t>(m.lParam);
      if (m.lParam != 0) s.responder = asIpv6(inet_ntoa(a));
    } else if (m.id != PM_PING_REPLY && m.id != PM_PATHCHAR_RESULT) {
      s.responder = std::to_string(static_cast<std::uint32_t>(m.lParam));
    }
    if (m.id == PM_PATHCHAR_RESULT) s.first = m.wParam > 0 ? 1 : 0;  // an estimate was made
    seen.push_back(s);
  }
  return seen;
}

using Start = int (*)(const char* host);

void expectSameBothFamilies(Start start, const char* host4, const char* host6, std::uint32_t finalId,
                            const std::vector<std::string>& wantResponders) {
  for (const auto mode : {qv::ProbeMode::OneAtATime, qv::ProbeMode::Overlapped}) {
    SCOPED_TRACE(mode == qv::ProbeMode::Overlapped ? "overlapped" : "one at a time");
    qv::setThreadProbeMode(mode);
    ASSERT_NE(start(host4), 0);
    const auto four = normalised(messagesUntil(finalId), false);
    ASSERT_NE(start(host6), 0);
    const auto six = normalised(messagesUntil(finalId), true);
    EXPECT_TRUE(four == six) << "IPv4: " << describe(four) << "\nIPv6: " << describe(six);
    std::vector<std::string> responders;
    for (const auto& s : six)
      if (s.id == PM_TRACE_HOP) responders.push_back(s.responder);
    if (finalId == PM_TRACE_DONE) {
      EXPECT_EQ(responders, wantResponders);
    }
  }
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
}

int trace(const char* host) { return QvDoTracert(host, 2, 400, 6, qv::currentThreadId(), 1); }
int ping(const char* host) { return QvDoPing(host, 400, 3, qv::currentThreadId(), 1); }
int pathchar(const char* host) { return QvDoPathchar(host, 400, qv::currentThreadId(), 1); }

void runInChain(bool silent, const std::string& user) {
  QV_SKIP_WITHOUT_NAMESPACES();
  RouterChain chain;
  if (silent) chain.silenceRouter2();
  chain.network.run(chain.router1, "ip route add unreachable 10.79.0.0/24 && ip -6 route add unreachable fd79::/64");
  if (!user.empty()) chain.network.run(chain.client, "sysctl -qw net.ipv4.ping_group_range=\"0 2147483647\"");
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  runCurrentTestIn(chain.client, user);
}

class Icmpv6Probes : public ::testing::TestWithParam<const char*> {};

// Raw sockets as root, datagram ICMPv6 sockets as a user without privileges.
TEST_P(Icmpv6Probes, EchoTraceAndSeriesPostWhatTheyPostOverIpv4) {
  const std::string user = GetParam();
  if (!isNetnsChild()) return runInChain(false, user);
  expectSameBothFamilies(ping, RouterChain::kDestination, RouterChain::kDestination6, PM_PING_DONE, {});
  expectSameBothFamilies(trace, RouterChain::kDestination, RouterChain::kDestination6, PM_TRACE_DONE,
                         {RouterChain::kRouter1v6, RouterChain::kRouter2v6, RouterChain::kDestination6});
  // Router 1's unreachable answers quote the requests; none of them is a hop's answer.
  expectSameBothFamilies(trace, kUnreachable4, kUnreachable6, PM_TRACE_DONE, {"", "", "", "", "", ""});
  // An unreachable answer ends its echo request's wait as a time-out, over either family.
  expectSameBothFamilies(ping, kUnreachable4, kUnreachable6, PM_PING_DONE, {});
  qv::setThreadProbeMode(qv::ProbeMode::OneAtATime);
  ASSERT_NE(pathchar(RouterChain::kDestination6), 0);
  const auto series = normalised(messagesUntil(PM_PATHCHAR_DONE), true);
  ASSERT_GE(series.size(), 3u);
  EXPECT_EQ(series.front().id, PM_PATHCHAR_START);
  EXPECT_TRUE((series[series.size() - 3] == Seen{PM_PATHCHAR_RESULT, 1, {}})) << describe(series);
  EXPECT_TRUE((series.back() == Seen{PM_PATHCHAR_DONE, 1, "0"})) << describe(series);
}

TEST_P(Icmpv6Probes, SilentHopIsSilentOverBothFamilies) {
  const std::string user = GetParam();
  if (!isNetnsChild()) return runInChain(true, user);
  expectSameBothFamilies(trace, RouterChain::kDestination, RouterChain::kDestination6, PM_TRACE_DONE,
                         {RouterChain::kRouter1v6, "", RouterChain::kDestination6});
}

INSTANTIATE_TEST_SUITE_P(Sockets, Icmpv6Probes, ::testing::Values("", "nobody"),
                         [](const auto& param) { return std::string(param.param[0] ? "Datagram" : "Raw"); });

}  // namespace
