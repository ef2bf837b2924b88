// A client and a server joined through a router whose link has a set rate and one-way delay in
// each direction, for measuring a figure against a truth that the test chose.
//
//   client 10.74.1.2 ── router (10.74.1.1 | 10.74.2.1) ── server 10.74.2.2
//
// The router forwards every packet between client and server through a TUN device; a thread of
// this process reads each one, serialises it at the direction's rate behind the packets before it
// (LinkDirection), holds it the direction's delay, and writes it back for the router to forward.
// So sparse packets see the rate too (a token bucket would let them through at line rate), and
// the two directions may differ (an asymmetric line). Rates count whole IPv4 datagrams, no link
// framing. The router's own packets (time-exceeded, its echo replies) skip the link. IPv4 only.
//
//   EmulatedLink link({10e6, 10000}, {10e6, 10000});   // 10 Mbit/s and 10 ms each way
//   ASSERT_TRUE(link.ok()) << link.error();
//   run programs with link.network().command(link.client(), {...}) towards EmulatedLink::kServer,
//   or the test's own body inside the client: runCurrentTestIn(link.client()) (netns_child.h);
//   sockets of this process in either end: socketIn(link.server(), ...) (netns_socket.h).
//
// Needs root (namespaces, /dev/net/tun); ok() is false with the reason otherwise. The
// namespaces, the device and the thread go away with the object, on every way out of a test.
// Names are unique to the process, so tests that each make a link run in parallel.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "link_direction.h"
#include "test_network.h"

namespace qv::test {

class EmulatedLink {
 public:
  static constexpr const char* kClient = "10.74.1.2";
  static constexpr const char* kServer = "10.74.2.2";
  static constexpr const char* kRouterClientSide = "10.74.1.1";
  static constexpr const char* kRouterServerSide = "10.74.2.1";

  // toServer shapes what the client sends (its upstream), toClient what the server sends back.
  EmulatedLink(const LinkShape& toServer, const LinkShape& toClient);
  ~EmulatedLink();
  EmulatedLink(const EmulatedLink&) = delete;
  EmulatedLink& operator=(const EmulatedLink&) = delete;

  bool ok() const { return error_.empty() && network_.ok(); }
  std::string error() const { return error_.empty() ? network_.error() : error_; }

  // Namespace names, for `ip netns exec`, TestNetwork::command, runCurrentTestIn.
  const std::string& client() const { return client_; }
  const std::string& router() const { return router_; }
  const std::string& server() const { return server_; }
  TestNetwork& network() { return network_; }

  // Packets carried and dropped (queue full), per direction, so far.
  struct Counts {
    std::uint64_t toServer = 0, toClient = 0, droppedToServer = 0, droppedToClient = 0;
  };
  Counts counts() const;

 private:
  void carry(int tun);

  LinkShape toServer_, toClient_;
  TestNetwork network_;
  std::string client_, router_, server_;
  std::string error_;
  std::thread thread_;
  int wake_ = -1;  // eventfd that tells the thread to end
  std::atomic<std::uint64_t> toServerCount_{0}, toClientCount_{0}, droppedToServer_{0}, droppedToClient_{0};
};

}  // namespace qv::test
