// Test hosts: network namespaces joined by veth pairs, made for one test and removed after it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class TestNetwork {
 public:
  TestNetwork();
  ~TestNetwork();
  TestNetwork(const TestNetwork&) = delete;
  TestNetwork& operator=(const TestNetwork&) = delete;

  // A new host with its loopback up and IPv6 duplicate address detection off; returns its
  // namespace's name (unique to this process).
  std::string addHost();
  // A veth pair between two hosts, with addresses on each end: one or more, blank-separated
  // ("10.71.1.1/24", "10.71.1.1/24 fd71:1::1/64", "fd71:1::1/64"), or none (""). IPv6 addresses
  // are usable at once (no duplicate address detection). Returns the names of its two ends, a's
  // first.
  std::pair<std::string, std::string> link(const std::string& a, const std::string& aAddress, const std::string& b,
                                           const std::string& bAddress);
  // A shell command run inside a host; its output when it succeeded.
  void run(const std::string& host, const std::string& command);
  std::string output(const std::string& host, const std::string& command);
  // Host names of a host: programs run in it (ip netns exec) read this hosts file and look up
  // nothing anywhere else.
  void setHosts(const std::string& host, const std::string& hostsText);
  // An nftables rule on one of a host's filter hooks ("input", "output", "prerouting").
  void filter(const std::string& host, const std::string& hook, const std::string& rule);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::vector<std::string> command(const std::string& host, const std::vector<std::string>& argv) const;

 private:
  bool shellStep(const std::string& command, std::string* output = nullptr);
  void addAddresses(const std::string& host, const std::string& device, const std::string& addresses);
  void addNeighbours(const std::string& host, const std::string& device, const std::string& addresses,
                     const std::string& peer, const std::string& peerDevice);

  std::vector<std::string> hosts_;
  int links_ = 0;
  std::string error_;
};

// client — router1 — router2 — destination, dual-stack, routers forwarding both families and
// not rate-limiting ICMP or ICMPv6 errors.
struct RouterChain {
  static constexpr const char* kClient = "10.71.1.2";
  static constexpr const char* kRouter1 = "10.71.1.1";  // as the client sees it
  static constexpr const char* kRouter2 = "10.71.2.2";  // its side towards router1
  static constexpr const char* kDestination = "10.71.3.2";
  static constexpr const char* kClient6 = "fd71:1::2";
  static constexpr const char* kRouter1v6 = "fd71:1::1";
  static constexpr const char* kRouter2v6 = "fd71:2::2";
  static constexpr const char* kDestination6 = "fd71:3::2";

  RouterChain();
  // Router 2 forwards but never sends time-exceeded messages (of either family): a hop that
  // does not answer.
  void silenceRouter2();
  TestNetwork network;
  std::string client, router1, router2, destination;
};

// A client and, on one link with it (subnet "10.72.0" gives .1 and .2), a host that drops
// every ICMP message it receives.
struct SilentHost {
  explicit SilentHost(const std::string& subnet);
  TestNetwork network;
  std::string client, silent;
};

}  // namespace qv::test
