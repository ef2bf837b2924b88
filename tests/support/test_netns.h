// Network namespaces that tests make for themselves, with their own host names and resolver.
//
// `ip netns exec` lays the files of /etc/netns/NAME/ over /etc, so a process run in the
// namespace resolves names from the test's hosts file and asks only the test's name server.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct NetnsOptions {
  std::string hosts = "127.0.0.1 localhost\n";
  std::string nsswitch = "hosts: files\n";
  // A name server on a second namespace that drops every packet: look-ups that reach it hang.
  bool silentNameServer = false;
};

class TestNetns {
 public:
  // Empty when namespaces can be made here; otherwise why not.
  static std::string unavailableReason();

  explicit TestNetns(const NetnsOptions& options);
  ~TestNetns();
  TestNetns(const TestNetns&) = delete;
  TestNetns& operator=(const TestNetns&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }

  // argv run inside the namespace.
  std::vector<std::string> command(const std::vector<std::string>& argv) const;

 private:
  bool run(const std::string& shellCommand);

  std::string name_;
  std::string serverName_;
  std::string error_;
};

}  // namespace qv::test
