// The link emulator: its schedule on its own, and a real link that carries the rate and the
// delay it was given, each direction its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "emulated_link.h"
#include "netns_child.h"
#include "netns_socket.h"

namespace {

using namespace qv::test;

TEST(LinkDirection, SerialisesQueuesDelaysAndDrops) {
  LinkDirection link({8e6, 10000, 3000});  // 1 byte per µs, 10 ms, 3000 bytes of queue
  EXPECT_EQ(link.serialisationNanos(1000), 1000000u);
  // An idle link: the packet's own time on the wire, then the delay.
  EXPECT_EQ(link.admit(1000, 0), 1000000u + 10000000u);
  // One right behind waits for the first to leave.
  EXPECT_EQ(link.admit(1000, 0), 2000000u + 10000000u);
  EXPECT_EQ(link.backlogBytes(0), 2000u);
  // 2000 waiting plus 1500 more exceeds the queue: dropped, and the link's time is not taken.
  EXPECT_FALSE(link.admit(1500, 0).has_value());
  EXPECT_EQ(link.admit(1000, 0), 3000000u + 10000000u);
  // Once the wire is idle again a packet goes at once.
  EXPECT_EQ(link.admit(100, 50000000u), 50000000u + 100000u + 10000000u);

  LinkDirection unlimited({0, 5000, 0});
  EXPECT_EQ(unlimited.admit(1500, 7), 7u + 5000000u);
  EXPECT_EQ(unlimited.backlogBytes(7), 0u);

  // A packet bigger than the whole queue still crosses an idle link.
  LinkDirection tiny({8e6, 0, 100});
  EXPECT_EQ(tiny.admit(1500, 0), 1500000u);
}

double seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct UdpEnds {
  int client = -1, server = -1;
  sockaddr_in clientAddress{}, serverAddress{};
  ~UdpEnds() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
  }
};

sockaddr_in address(const char* dotted, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, dotted, &a.sin_addr);
  return a;
}

void openEnds(EmulatedLink& link, UdpEnds& ends) {
  ends.client = socketIn(link.client(), AF_INET, SOCK_DGRAM, 0);
  ends.server = socketIn(link.server(), AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(ends.client, 0);
  ASSERT_GE(ends.server, 0);
  ends.clientAddress = address(EmulatedLink::kClient, 7401);
  ends.serverAddress = address(EmulatedLink::kServer, 7402);
  const int big = 4 << 20;
  for (int fd : {ends.client, ends.server}) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  ASSERT_EQ(bind(ends.client, reinterpret_cast<sockaddr*>(&ends.clientAddress), sizeof ends.clientAddress), 0);
  ASSERT_EQ(bind(ends.server, reinterpret_cast<sockaddr*>(&ends.serverAddress), sizeof ends.serverAddress), 0);
}

bool receiveWithin(int fd, int ms, std::vector<char>& buffer) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return false;
  return recv(fd, buffer.data(), buffer.size(), 0) > 0;
}

// The shortest of `tries` round trips of a small datagram, in seconds.
double shortestRoundTrip(UdpEnds& ends, int tries) {
  std::vector<char> buffer(2048);
  double best = 1e9;
  for (int i = 0; i < tries; ++i) {
    const double start = seconds();
    sendto(ends.client, "ping", 4, 0, reinterpret_cast<sockaddr*>(&ends.serverAddress), sizeof ends.serverAddress);
    if (!receiveWithin(ends.server, 2000, buffer)) return -1;
    sendto(ends.server, "pong", 4, 0, reinterpret_cast<sockaddr*>(&ends.clientAddress), sizeof ends.clientAddress);
    if (!receiveWithin(ends.client, 2000, buffer)) return -1;
    best = std::min(best, seconds() - start);
  }
  return best;
}

// Bits per second at which a back-to-back burst of full datagrams reaches `to`: the spacing of
// their arrivals, which the link's serialisation sets.
double burstRate(int from, int to, const sockaddr_in& toAddress, int count) {
  std::vector<char> payload(1400, 'x'), buffer(2048);
  for (int i = 0; i < count; ++i)
    sendto(from, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&toAddress), sizeof toAddress);
  double first = 0, last = 0;
  for (int i = 0; i < count; ++i) {
    if (!receiveWithin(to, 3000, buffer)) return -1;
    last = seconds();
    if (i == 0) first = last;
  }
  constexpr double kDatagramBits = (1400 + 8 + 20) * 8.0;
  return (count - 1) * kDatagramBits / (last - first);
}

TEST(EmulatedLink, CarriesItsRateAndDelayEachWay) {
  QV_SKIP_WITHOUT_NAMESPACES();
  // An asymmetric line: 10 Mbit/s and 20 ms up, 2 Mbit/s and 5 ms down.
  EmulatedLink link({10e6, 20000}, {2e6, 5000});
  ASSERT_TRUE(link.ok()) << link.error();
  UdpEnds ends;
  openEnds(link, ends);
  if (HasFatalFailure()) return;

  // 25 ms of delay, and a 32-byte datagram's time on each wire (26 µs and 128 µs).
  const double roundTrip = shortestRoundTrip(ends, 10);
  ASSERT_GT(roundTrip, 0) << "no round trip through the link";
  EXPECT_GE(roundTrip, 0.025 + 0.000154);
  EXPECT_LT(roundTrip, 0.025 + 0.004) << "more than 4 ms above the set delay";

  // Generous bands: a busy machine wakes the link's thread late now and then.
  const double up = burstRate(ends.client, ends.server, ends.serverAddress, 100);
  EXPECT_GT(up, 10e6 * 0.85) << "upstream";
  EXPECT_LT(up, 10e6 * 1.15) << "upstream";
  const double down = burstRate(ends.server, ends.client, ends.clientAddress, 40);
  EXPECT_GT(down, 2e6 * 0.85) << "downstream";
  EXPECT_LT(down, 2e6 * 1.15) << "downstream";

  const auto counts = link.counts();
  EXPECT_EQ(counts.droppedToServer + counts.droppedToClient, 0u);
  EXPECT_GE(counts.toServer, 110u);
  EXPECT_GE(counts.toClient, 50u);
}

TEST(EmulatedLink, GoesAwayWithItsNamespaces) {
  QV_SKIP_WITHOUT_NAMESPACES();
  std::string client;
  {
    EmulatedLink link({1e6, 0}, {1e6, 0});
    ASSERT_TRUE(link.ok()) << link.error();
    client = link.client();
    EXPECT_EQ(access(("/run/netns/" + client).c_str(), F_OK), 0);
  }
  EXPECT_NE(access(("/run/netns/" + client).c_str(), F_OK), 0) << "the client's namespace is still there";
}

}  // namespace
