// --overlap and the setting overlapProbes: the route trace, the port probe and a whole test of
// a firewalled provider say the same as one request at a time, sooner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "netns_child.h"
#include "netns_listener.h"
#include "run_command.h"
#include "temp_folder.h"
#include "test_network.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;
constexpr const char* kServer = RouterChain::kDestination;

// The client behind two routers, the second of which never answers; the server answers ICMP,
// listens on 80 and drops every other TCP port, as a firewalled streaming server does.
class CliOverlap : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_NAMESPACES();
    chain_.silenceRouter2();
    chain_.network.filter(chain_.destination, "input", "tcp dport != 80 drop");
    ASSERT_TRUE(chain_.network.ok()) << chain_.network.error();
    listener_ = std::make_unique<NetnsListener>(chain_.destination, kServer, 80);
    ASSERT_TRUE(listener_->ok()) << listener_->error();
  }
  CommandResult cli(std::vector<std::string> args, const TempFolder& home) {
    args.insert(args.begin(), kCli);
    return runCommand(chain_.network.command(chain_.client, args), 90000,
                      {"QUORVANE_HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string()});
  }
  static void chooseOverlapInSettings(const TempFolder& home) {
    std::filesystem::create_directories(home.path() / "quorvane");
    std::ofstream(home.path() / "quorvane" / "settings.ini") << "[Quorvane]\noverlapProbes=1\n";
  }

  RouterChain chain_;
  std::unique_ptr<NetnsListener> listener_;
};

// What a run's output says that does not depend on timing: round-trip times are blanked.
std::string withoutTimes(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([0-9]+ ms\b)"), "# ms");
}

// The ports and the hops of a whole test's results, as --json prints them.
std::string portsAndHops(const std::string& json) {
  std::smatch ports, hops;
  std::regex_search(json, ports, std::regex(R"("port":\[[^\]]*\])"));
  std::regex_search(json, hops, std::regex(R"("traceroute":\[[^\]]*\])"));
  return std::regex_replace(hops.str() + ports.str(), std::regex(R"("ms":"[0-9]+")"), "\"ms\":\"#\"");
}

TEST_F(CliOverlap, PortsAndTraceSayTheSameAsOneAtATime) {
  TempFolder home;
  const std::vector<std::vector<std::string>> commands = {
      {"ports", kServer, "80", "554", "1755", "1935", "7070", "--timeout", "400"},
      {"trace", kServer, "--timeout", "400"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const CommandResult plain = cli(command, home);
    auto overlapped = command;
    overlapped.push_back("--overlap");
    const CommandResult flag = cli(overlapped, home);
    EXPECT_EQ(plain.exitStatus, 0) << plain.out << plain.err;
    EXPECT_EQ(flag.exitStatus, 0) << flag.out << flag.err;
    EXPECT_EQ(withoutTimes(flag.out), withoutTimes(plain.out));
    EXPECT_NE(plain.out.find(command.front() == "ports" ? "port 1755: no answer" : " 2  *"), std::string::npos)
        << plain.out;
  }
}

TEST_F(CliOverlap, AWholeTestOfAFirewalledProviderGivesTheSameResultsWithTheOptionOrTheSetting) {
  const std::vector<std::string> test = {"test", kServer, "--on-error", "continue", "--json"};
  TempFolder plainHome, flagHome, settingHome;
  chooseOverlapInSettings(settingHome);
  const CommandResult plain = cli(test, plainHome);
  auto withFlag = test;
  withFlag.push_back("--overlap");
  const CommandResult flag = cli(withFlag, flagHome);
  const CommandResult setting = cli(test, settingHome);
  for (const CommandResult* r : {&plain, &flag, &setting}) EXPECT_EQ(r->exitStatus, 3) << r->out << r->err;
  const std::string want = portsAndHops(plain.out);
  EXPECT_NE(want.find(R"({"state":"Opened","number":"80")"), std::string::npos) << plain.out;
  EXPECT_NE(want.find(R"({"state":"Timeout","number":"1755")"), std::string::npos) << plain.out;
  EXPECT_EQ(portsAndHops(flag.out), want);
  EXPECT_EQ(portsAndHops(setting.out), want);
  // One at a time, five silent ports cost 15 s and the silent hop 3 s; overlapped, about one
  // port time-out.
  EXPECT_GT(plain.elapsedMs, 15000.0);
  EXPECT_LT(flag.elapsedMs, 10000.0);
  EXPECT_LT(setting.elapsedMs, 10000.0);
}

}  // namespace
