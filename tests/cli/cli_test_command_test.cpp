// quorvane-cli test: whole runs against test hosts in namespaces, as a user starts them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "netns_child.h"
#include "netns_listener.h"
#include "run_command.h"
#include "temp_folder.h"
#include "test_network.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// client — server; the server listens on 80 and 1935 at three addresses, which the name
// multi.test has in the client's hosts file.
class CliTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_NAMESPACES();
    client_ = network_.addHost();
    server_ = network_.addHost();
    network_.link(client_, "10.81.0.1/24", server_, "10.81.0.2/24");
    network_.run(server_, "ip addr add 10.81.0.3/24 dev v0b && ip addr add 10.81.0.4/24 dev v0b");
    network_.setHosts(client_, "127.0.0.1 localhost\n10.81.0.2 multi.test\n10.81.0.3 multi.test\n10.81.0.4 multi.test\n");
    ASSERT_TRUE(network_.ok()) << network_.error();
    for (const char* address : {"10.81.0.2", "10.81.0.3", "10.81.0.4"})
      for (std::uint16_t port : {80, 1935}) {
        listeners_.push_back(std::make_unique<NetnsListener>(server_, address, port));
        ASSERT_TRUE(listeners_.back()->ok()) << listeners_.back()->error();
      }
  }
  CommandResult test(std::vector<std::string> args, int timeoutMs = 60000) {
    args.insert(args.begin(), {kCli, "test"});
    return runCommand(network_.command(client_, args), timeoutMs,
                      {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.path().string()});
  }

  TestNetwork network_;
  std::string client_, server_;
  std::vector<std::unique_ptr<NetnsListener>> listeners_;
  TempFolder home_;
};

TEST_F(CliTestRun, OpenPortsForTheChosenFormatMakeAnOkVerdict) {
  const CommandResult r = test({"10.81.0.2", "--formats", "flash", "--bandwidth", "64"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n10\.81\.0\.2 +OK +[0-9]+ +OK\n)"))) << r.out;
}

TEST_F(CliTestRun, TooLittleBandwidthFailsWithTheShortfallInTheReport) {
  const auto report = home_.path() / "run.qvr";
  const CommandResult r =
      test({"10.81.0.2", "--formats", "flash", "--bandwidth", "2000000", "--report", report.string(), "--json"});
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("\"success\":\"failed\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rband\":\"2000000\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"step2res\":\"failed\""), std::string::npos) << r.out;
  const std::string html = readFile(report);
  EXPECT_NE(html.find("2000000"), std::string::npos) << "the required bandwidth is in the report";
  EXPECT_EQ(html.rfind("<", 0), 0u) << "nothing before the report";
}

TEST_F(CliTestRun, EveryAddressOfANameIsTestedAndTheDerivedEntriesAreNotKept) {
  const CommandResult r = test({"multi.test", "--formats", "flash", "--json"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  std::vector<std::string> names, addresses;
  const std::regex name(R"re("ip":"([0-9.]+)","ipname":"([^"]+)")re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), name); it != std::sregex_iterator(); ++it) {
    addresses.push_back((*it)[1]);
    names.push_back((*it)[2]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"multi.test", "multi.test [IP 2]", "multi.test [IP 3]"})) << r.out;
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.81.0.2", "10.81.0.3", "10.81.0.4"}));
  const std::string file = readFile(home_.path() / "data.xml");
  EXPECT_EQ(file.find("multi.test"), std::string::npos) << "derived entries reached the catalogue file";
}

TEST_F(CliTestRun, UnknownNameAnsweredOnTheTerminalsBehalf) {
  // Answers come from standard input when asked for: restart first, then continue.
  const CommandResult r = runCommand(
      {"/bin/sh", "-c",
       "printf 'r\\nc\\n' | ip netns exec " + client_ + " " + kCli + " test nowhere.test --on-error ask"},
      60000, {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.path().string()});
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  std::size_t questions = 0;
  for (auto at = r.out.find("error number 11001"); at != std::string::npos; at = r.out.find("error number 11001", at + 1))
    ++questions;
  EXPECT_EQ(questions, 2u) << r.out;
  EXPECT_NE(r.out.find("The host name was not found."), std::string::npos) << "the catalogue's short text";
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(nowhere\.test +Failed +Not performed +Not performed)"))) << r.out;
}

TEST_F(CliTestRun, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "exactly one HOST, or --selected"},
      {{"a", "--formats", "mp3"}, "--formats takes a list"},
      {{"a", "--bandwidth", "0"}, "Bandwidth must be an integer value in range from 1 to 2000000"},
      {{"a", "--on-error", "panic"}, "--on-error takes ask, continue, skip or restart"},
      {{"--selected", "a"}, "--selected takes no HOST"},
      {{"bad host"}, "Enter valid provider's DNS or IP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const CommandResult r = test(c.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(CliTestInterrupt, CtrlCCancelsAllTestsAndTellsWhatWasDone) {
  QV_SKIP_WITHOUT_NAMESPACES();
  RouterChain chain;
  chain.silenceRouter2();  // its hop takes three seconds: the interrupt comes during the trace
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  TempFolder home;
  const CommandResult r = runCommand(
      {"/bin/sh", "-c",
       "ip netns exec " + chain.client + " " + kCli + " test " + RouterChain::kDestination +
           " --on-error continue & pid=$!; sleep 1; kill -INT $pid; wait $pid"},
      30000, {"QUORVANE_HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string()});
  EXPECT_LT(r.elapsedMs, 3000.0) << "it went on after the interrupt";
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Tests cancelled."), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(10\.71\.3\.2 +OK +Cancelled +Not performed)"))) << r.out;
}

}  // namespace
