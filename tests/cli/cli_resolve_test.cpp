// quorvane-cli as a user runs it: usage, the resolve command's readable and JSON output, exit status.
#include <gtest/gtest.h>

#include "run_command.h"
#include "test_netns.h"

namespace {

using qv::test::CommandResult;
using qv::test::NetnsOptions;
using qv::test::runCommand;
using qv::test::TestNetns;

const std::string kCli = QV_CLI_PATH;

TEST(CliUsage, HelpAndBadArguments) {
  const CommandResult help = runCommand({kCli, "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("resolve"), std::string::npos) << help.out;

  const CommandResult resolveHelp = runCommand({kCli, "resolve", "--help"});
  EXPECT_EQ(resolveHelp.exitStatus, 0);
  EXPECT_NE(resolveHelp.out.find("Usage: quorvane-cli resolve HOST"), std::string::npos) << resolveHelp.out;

  const struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{}, "Usage"},
      {{"frobnicate"}, "unknown command"},
      {{"resolve"}, "exactly one HOST"},
      {{"resolve", "a", "b"}, "exactly one HOST"},
      {{"resolve", "a", "--bogus"}, "unknown option --bogus"},
      {{"resolve", "a", "--timeout"}, "needs a value"},
      {{"resolve", "a", "--timeout", "soon"}, "milliseconds"},
      {{"resolve", std::string(255, 'a')}, "1 to 254 characters"},
  };
  for (const auto& c : bad) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult r = runCommand(argv);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

class CliResolve : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  }
  static NetnsOptions hosts() {
    NetnsOptions options;
    options.hosts = "127.0.0.1 localhost\n10.9.0.2 pair.test\n10.9.0.1 pair.test\n";
    return options;
  }
};

TEST_F(CliResolve, ReadableAndJsonOutput) {
  TestNetns netns(hosts());
  ASSERT_TRUE(netns.ok()) << netns.error();

  const CommandResult readable = runCommand(netns.command({kCli, "resolve", "pair.test"}));
  EXPECT_EQ(readable.exitStatus, 0) << readable.err;
  EXPECT_EQ(readable.out, "pair.test has address 10.9.0.2\npair.test has address 10.9.0.1\npair.test: 2 addresses\n");

  const CommandResult json = runCommand(netns.command({kCli, "resolve", "localhost", "--json"}));
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(json.out, "{\"msg\":\"PM_RESOLVE_ADDRESS\",\"w\":16777343,\"l\":0,\"addr\":\"127.0.0.1\"}\n"
                      "{\"msg\":\"PM_RESOLVE_DONE\",\"w\":1,\"l\":0}\n");
}

TEST_F(CliResolve, UnknownNameFails) {
  TestNetns netns(hosts());
  ASSERT_TRUE(netns.ok()) << netns.error();
  const CommandResult readable = runCommand(netns.command({kCli, "resolve", "nowhere.test"}));
  EXPECT_EQ(readable.exitStatus, 1);
  EXPECT_EQ(readable.out, "nowhere.test: host not found (error 11001)\n");

  const CommandResult json = runCommand(netns.command({kCli, "resolve", "nowhere.test", "--json"}));
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(json.out, "{\"msg\":\"PM_RESOLVE_DONE\",\"w\":0,\"l\":11001}\n");
}

TEST_F(CliResolve, TimeoutCancelsAHangingLookUp) {
  NetnsOptions options = hosts();
  options.nsswitch = "hosts: files dns\n";
  options.silentNameServer = true;
  TestNetns netns(options);
  ASSERT_TRUE(netns.ok()) << netns.error();
  const CommandResult r = runCommand(netns.command({kCli, "resolve", "hang.test", "--json", "--timeout", "300"}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("within 300 ms"), std::string::npos) << r.err;
  EXPECT_LT(r.elapsedMs, 5000.0) << "the resolver's own time-out is ten seconds";
}

}  // namespace
