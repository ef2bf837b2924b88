#include "netns_child.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "emulated_link.h"
#include "run_command.h"
#include "test_network.h"

namespace qv::test {

bool isNetnsChild() { return std::getenv("QV_NETNS_CHILD") != nullptr; }

void runCurrentTestBehind(const std::vector<std::string>& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {self, "--gtest_filter=" + filter, "--gtest_color=no"});
  const CommandResult r = runCommand(argv, 90000, {"QV_NETNS_CHILD=1"});
  EXPECT_FALSE(r.timedOut) << "the test did not end within 90 s as a child";
  EXPECT_EQ(r.exitStatus, 0) << "behind " << prefix.front() << ":\n" << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

void runCurrentTestIn(const std::string& netns, const std::string& user) {
  std::vector<std::string> prefix = {"ip", "netns", "exec", netns};
  if (!user.empty()) {
    const std::string id = user == "nobody" ? "65534" : user;
    prefix.insert(prefix.end(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
  }
  runCurrentTestBehind(prefix);
}

void runCurrentTestInNetns(const NetnsOptions& options) {
  if (std::string why = TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  TestNetns netns(options);
  ASSERT_TRUE(netns.ok()) << netns.error();
  runCurrentTestIn(netns.name());
}

void runCurrentTestBesideSilentHost(const std::string& subnet) {
  if (std::string why = TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  SilentHost net(subnet);
  ASSERT_TRUE(net.network.ok()) << net.network.error();
  runCurrentTestIn(net.client);
}

void runCurrentTestThroughLink(const LinkShape& toServer, const LinkShape& toClient) {
  if (std::string why = TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  EmulatedLink link(toServer, toClient);
  ASSERT_TRUE(link.ok()) << link.error();
  runCurrentTestIn(link.client());
}

}  // namespace qv::test
