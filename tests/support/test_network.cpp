#include "test_network.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_command.h"
#include "test_netns.h"

namespace qv::test {
namespace {
std::atomic<int> counter{0};
}

TestNetwork::TestNetwork() {
  if (std::string why = TestNetns::unavailableReason(); !why.empty()) error_ = why;
}

TestNetwork::~TestNetwork() {
  for (const auto& host : hosts_) {
    shell("ip netns del " + host + " 2>/dev/null");
    std::error_code ec;
    std::filesystem::remove_all("/etc/netns/" + host, ec);
  }
}

void TestNetwork::setHosts(const std::string& host, const std::string& hostsText) {
  const std::filesystem::path etc = "/etc/netns/" + host;
  std::error_code ec;
  std::filesystem::create_directories(etc, ec);
  std::ofstream(etc / "hosts") << hostsText;
  std::ofstream(etc / "nsswitch.conf") << "hosts: files\n";
  std::ofstream(etc / "resolv.conf") << "nameserver 127.0.0.1\n";
  if (!std::filesystem::exists(etc / "hosts") && ok()) error_ = "cannot write " + etc.string();
}

std::string TestNetwork::addHost() {
  const std::string name = "qvh" + std::to_string(getpid()) + "x" + std::to_string(counter.fetch_add(1));
  if (!ok()) return name;
  if (shellStep("ip netns add " + name)) hosts_.push_back(name);
  shellStep("ip -n " + name + " link set lo up");
  shellStep("ip netns exec " + name + " sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0");
  return name;
}

std::pair<std::string, std::string> TestNetwork::link(const std::string& a, const std::string& aAddress,
                                                      const std::string& b, const std::string& bAddress) {
  // Made directly inside the two namespaces, so the names never meet in the host's namespace.
  const std::string end = "v" + std::to_string(links_++);
  shellStep("ip link add " + end + "a netns " + a + " type veth peer name " + end + "b netns " + b);
  addAddresses(a, end + "a", aAddress);
  addAddresses(b, end + "b", bAddress);
  shellStep("ip -n " + a + " link set " + end + "a up");
  shellStep("ip -n " + b + " link set " + end + "b up");
  // Neighbour discovery on a link just brought up loses the first packet for about a second;
  // each end knows the other's IPv6 addresses from the start instead.
  addNeighbours(a, end + "a", aAddress, b, end + "b");
  addNeighbours(b, end + "b", bAddress, a, end + "a");
  return {end + "a", end + "b"};
}

void TestNetwork::addNeighbours(const std::string& host, const std::string& device, const std::string& addresses,
                                const std::string& peer, const std::string& peerDevice) {
  std::string mac;
  std::istringstream words(addresses);
  for (std::string address; words >> address;) {
    if (address.find(':') == std::string::npos) continue;
    if (mac.empty() && !shellStep("ip netns exec " + host + " cat /sys/class/net/" + device + "/address", &mac)) return;
    while (!mac.empty() && (mac.back() == '\n' || mac.back() == ' ')) mac.pop_back();
    shellStep("ip -n " + peer + " neigh replace " + address.substr(0, address.find('/')) + " lladdr " + mac + " dev " +
              peerDevice + " nud permanent");
  }
}

void TestNetwork::addAddresses(const std::string& host, const std::string& device, const std::string& addresses) {
  std::istringstream words(addresses);
  for (std::string address; words >> address;) {
    const bool ipv6 = address.find(':') != std::string::npos;
    shellStep("ip -n " + host + " addr add " + address + " dev " + device + (ipv6 ? " nodad" : ""));
  }
}

void TestNetwork::run(const std::string& host, const std::string& command) {
  shellStep("ip netns exec " + host + " sh -c '" + command + "'");
}

std::string TestNetwork::output(const std::string& host, const std::string& command) {
  std::string out;
  shellStep("ip netns exec " + host + " sh -c '" + command + "'", &out);
  return out;
}

void TestNetwork::filter(const std::string& host, const std::string& hook, const std::string& rule) {
  run(host, "nft add table inet qvtest && nft add chain inet qvtest " + hook + " \"{ type filter hook " + hook +
                " priority 0; }\" && nft add rule inet qvtest " + hook + " " + rule);
}

std::vector<std::string> TestNetwork::command(const std::string& host, const std::vector<std::string>& argv) const {
  std::vector<std::string> full = {"ip", "netns", "exec", host};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

bool TestNetwork::shellStep(const std::string& command, std::string* output) {
  if (!ok()) return false;
  std::string out;
  if (shell(command, &out)) {
    if (output) *output = out;
    return true;
  }
  error_ = "'" + command + "' failed: " + out;
  return false;
}

RouterChain::RouterChain() {
  client = network.addHost();
  router1 = network.addHost();
  router2 = network.addHost();
  destination = network.addHost();
  network.link(client, "10.71.1.2/24 fd71:1::2/64", router1, "10.71.1.1/24 fd71:1::1/64");
  network.link(router1, "10.71.2.1/24 fd71:2::1/64", router2, "10.71.2.2/24 fd71:2::2/64");
  network.link(router2, "10.71.3.1/24 fd71:3::1/64", destination, "10.71.3.2/24 fd71:3::2/64");
  network.run(client, "ip route add default via 10.71.1.1 && ip -6 route add default via fd71:1::1");
  network.run(router1, "ip route add 10.71.3.0/24 via 10.71.2.2 && ip -6 route add fd71:3::/64 via fd71:2::2");
  network.run(router2, "ip route add 10.71.1.0/24 via 10.71.2.1 && ip -6 route add fd71:1::/64 via fd71:2::1");
  network.run(destination, "ip route add default via 10.71.3.1 && ip -6 route add default via fd71:3::1");
  for (const auto& router : {router1, router2})
    network.run(router, "sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0 "
                        "net.ipv6.conf.all.forwarding=1 net.ipv6.icmp.ratelimit=0");
}

SilentHost::SilentHost(const std::string& subnet) {
  client = network.addHost();
  silent = network.addHost();
  network.link(client, subnet + ".1/24", silent, subnet + ".2/24");
  network.filter(silent, "input", "ip protocol icmp drop");
}

void RouterChain::silenceRouter2() {
  network.filter(router2, "output", "icmp type time-exceeded drop");
  network.filter(router2, "output", "icmpv6 type time-exceeded drop");
}

}  // namespace qv::test
