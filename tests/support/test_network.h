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

  // A new host with its loopback up; returns its namespace's name (unique to this process).
  std::string addHost();
  // A veth pair between two hosts, with an address ("10.71.1.1/24") on each end; returns the
  // names of its two ends, a's first.
  std::pair<std::string, std::string> link(const std::string& a, const std::string& aAddress, const std::string& b, const std::string& bAddress);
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

  std::vector<std::string> hosts_;
  int links_ = 0;
  std::string error_;
};

// client — router1 — router2 — destination, routers forwarding and not rate-limiting ICMP errors.
struct RouterChain {
  static constexpr const char* kClient = "10.71.1.2";
  static constexpr const char* kRouter1 = "10.71.1.1";       // as the client sees it
  static constexpr const char* kRouter2 = "10.71.2.2";       // its side towards router1
  static constexpr const char* kDestination = "10.71.3.2";

  RouterChain();
  // Router 2 forwards but never sends time-exceeded messages: a hop that does not answer.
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
