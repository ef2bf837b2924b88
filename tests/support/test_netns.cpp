#include "test_netns.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "run_command.h"

namespace qv::test {
namespace {

std::string uniqueName(const char* prefix) {
  static std::atomic<int> counter{0};
  return std::string(prefix) + std::to_string(getpid()) + "x" + std::to_string(counter.fetch_add(1));
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

std::string TestNetns::unavailableReason() {
  if (geteuid() != 0) return "making network namespaces needs root";
  if (!shell("command -v ip")) return "ip (iproute2) is not installed";
  return {};
}

TestNetns::TestNetns(const NetnsOptions& options) : name_(uniqueName("qvt")) {
  if (std::string why = unavailableReason(); !why.empty()) {
    error_ = why;
    return;
  }
  if (!run("ip netns add " + name_) || !run("ip -n " + name_ + " link set lo up")) return;
  const std::filesystem::path etc = "/etc/netns/" + name_;
  std::error_code ec;
  std::filesystem::create_directories(etc, ec);
  std::string resolver = "nameserver 127.0.0.1\n";
  if (options.silentNameServer) {
    serverName_ = uniqueName("qvs");
    const std::string here = "qc" + std::to_string(getpid() % 100000);
    const std::string there = "qs" + std::to_string(getpid() % 100000);
    if (!shell("command -v nft")) {
      error_ = "nft (nftables) is not installed";
      return;
    }
    if (!run("ip netns add " + serverName_) ||
        !run("ip link add " + here + " netns " + name_ + " type veth peer name " + there + " netns " + serverName_) ||
        !run("ip -n " + name_ + " addr add 10.199.0.1/30 dev " + here) ||
        !run("ip -n " + name_ + " link set " + here + " up") ||
        !run("ip -n " + serverName_ + " addr add 10.199.0.2/30 dev " + there) ||
        !run("ip -n " + serverName_ + " link set " + there + " up") ||
        !run("ip netns exec " + serverName_ +
             " nft 'add table inet silent; add chain inet silent in { type filter hook input priority 0; policy "
             "drop; }'"))
      return;
    resolver = "nameserver 10.199.0.2\noptions timeout:5 attempts:2\n";
  }
  if (!writeFile(etc / "hosts", options.hosts) || !writeFile(etc / "nsswitch.conf", options.nsswitch) ||
      !writeFile(etc / "resolv.conf", resolver)) {
    error_ = "cannot write " + etc.string();
  }
}

TestNetns::~TestNetns() {
  if (!serverName_.empty()) shell("ip netns del " + serverName_ + " 2>/dev/null");
  shell("ip netns del " + name_ + " 2>/dev/null");
  std::error_code ec;
  std::filesystem::remove_all("/etc/netns/" + name_, ec);
}

std::vector<std::string> TestNetns::command(const std::vector<std::string>& argv) const {
  std::vector<std::string> full = {"ip", "netns", "exec", name_};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

bool TestNetns::run(const std::string& shellCommand) {
  std::string output;
  if (shell(shellCommand, &output)) return true;
  if (error_.empty()) error_ = "'" + shellCommand + "' failed: " + output;
  return false;
}

}  // namespace qv::test
