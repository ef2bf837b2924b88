#include "netns_child.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "run_command.h"

namespace qv::test {

bool isNetnsChild() { return std::getenv("QV_NETNS_CHILD") != nullptr; }

void runCurrentTestInNetns(const NetnsOptions& options) {
  if (std::string why = TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  TestNetns netns(options);
  ASSERT_TRUE(netns.ok()) << netns.error();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const CommandResult r = runCommand(netns.command({self, "--gtest_filter=" + filter, "--gtest_color=no"}), 60000,
                                     {"QV_NETNS_CHILD=1"});
  EXPECT_FALSE(r.timedOut) << "the test did not end within 60 s in its namespace";
  EXPECT_EQ(r.exitStatus, 0) << "in namespace " << netns.name() << ":\n" << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

}  // namespace qv::test
