// quorvane-cli ping, trace and pathchar as a user runs them, inside namespaces of the test's own.
#include <gtest/gtest.h>

#include <regex>

#include "emulated_link.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "run_command.h"
#include "test_network.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

TEST(CliProbeUsage, BadArgumentsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"ping"}, "exactly one HOST"},
      {{"ping", "127.0.0.1", "--count", "0"}, "--count"},
      {{"ping", "127.0.0.1", "--timeout", "-5"}, "--timeout"},
      {{"trace", "127.0.0.1", "--max-hops", "256"}, "--max-hops"},
      {{"trace", "127.0.0.1", "--probes", "x"}, "--probes"},
      {{"pathchar", "127.0.0.1", "--timeout", "0"}, "--timeout"},
      {{"pathchar", "a", "b"}, "exactly one HOST"},
      {{"ports", "127.0.0.1"}, "at least one PORT"},
      {{"ports", "127.0.0.1", "80", "70000"}, "'70000' is not a port number"},
      {{"ports", "127.0.0.1", "http"}, "'http' is not a port number"},
      {{"ports", "127.0.0.1", "-1"}, "'-1' is not a port number"},
      {{"ports", "127.0.0.1", "80", "--timeout", "-1"}, "--timeout"},
      {{"trace", "127.0.0.1", "--timeout", "-1"}, "--timeout"},
      {{"pathchar", "127.0.0.1", "--timeout=-1"}, "--timeout"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult r = runCommand(argv);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  for (const char* command : {"ping", "trace", "pathchar", "ports"}) {
    const CommandResult help = runCommand({kCli, command, "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find(std::string("Usage: quorvane-cli ") + command), std::string::npos) << help.out;
  }
}

TEST(CliProbeCommands, PingByNameReadsLikePing) {
  QV_SKIP_WITHOUT_NAMESPACES();
  NetnsOptions options;
  options.hosts = "127.0.0.1 localhost\n127.0.0.1 self.test\n";
  TestNetns netns(options);
  ASSERT_TRUE(netns.ok()) << netns.error();
  const CommandResult r = runCommand(netns.command({kCli, "ping", "self.test", "--count", "3"}));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 5u) << r.out;
  EXPECT_EQ(out[0], "PING 127.0.0.1: 3 requests, time-out 1000 ms");
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(
        std::regex_match(out[n], std::regex("reply " + std::to_string(n) + " from 127\\.0\\.0\\.1: time=\\d+ ms")))
        << out[n];
  EXPECT_TRUE(std::regex_match(out[4], std::regex("--- 127\\.0\\.0\\.1: 3 sent, 3 replies, 0% lost, round trip "
                                                  "min/avg/max \\d+/\\d+/\\d+ ms")))
      << out[4];

  const CommandResult unknown = runCommand(netns.command({kCli, "ping", "nowhere.test"}));
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_NE(unknown.err.find("host not found (error 11001)"), std::string::npos) << unknown.err;
}

TEST(CliProbeCommands, TraceShowsOneLinePerHopAndPathcharItsEstimate) {
  QV_SKIP_WITHOUT_NAMESPACES();
  RouterChain chain;
  chain.silenceRouter2();
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  const CommandResult trace = runCommand(
      chain.network.command(chain.client, {kCli, "trace", RouterChain::kDestination, "--timeout", "200"}));
  EXPECT_EQ(trace.exitStatus, 0) << trace.err;
  const auto out = lines(trace.out);
  ASSERT_EQ(out.size(), 5u) << trace.out;
  EXPECT_EQ(out[0], "trace to 10.71.3.2, at most 30 hops, 3 requests per hop");
  EXPECT_TRUE(std::regex_match(out[1], std::regex(" 1  10\\.71\\.1\\.1  \\d+ ms"))) << out[1];
  EXPECT_EQ(out[2], " 2  *");
  EXPECT_TRUE(std::regex_match(out[3], std::regex(" 3  10\\.71\\.3\\.2  \\d+ ms"))) << out[3];
  EXPECT_EQ(out[4], "reached 10.71.3.2 at hop 3");

  const CommandResult pathchar = runCommand(
      chain.network.command(chain.client, {kCli, "pathchar", RouterChain::kDestination, "--json"}), 60000);
  EXPECT_EQ(pathchar.exitStatus, 0) << pathchar.err;
  const auto json = lines(pathchar.out);
  ASSERT_EQ(json.size(), 36u) << pathchar.out;
  EXPECT_EQ(json.front(), "{\"msg\":\"PM_PATHCHAR_START\",\"w\":0,\"l\":0}");
  // The second parameter carries what the estimate rests on.
  EXPECT_TRUE(std::regex_match(json[33], std::regex("\\{\"msg\":\"PM_PATHCHAR_RESULT\",\"w\":([1-9]\\d*),\"l\":\\d+,"
                                                    "\"kbps\":\\1,\"atLeast\":(true|false),\"sizes\":\\d+,"
                                                    "\"slope\":\\d+\\.\\d{6},\"fit\":[01]\\.\\d{4}\\}")))
      << json[33];
  EXPECT_EQ(json.back(), "{\"msg\":\"PM_PATHCHAR_DONE\",\"w\":1,\"l\":0}");
}

TEST(CliProbeCommands, PathcharPrintsTheFigureWithWhatItRestsOn) {
  QV_SKIP_WITHOUT_NAMESPACES();
  EmulatedLink link({10e6, 1000}, {10e6, 1000});
  ASSERT_TRUE(link.ok()) << link.error();
  const CommandResult r = runCommand(
      link.network().command(link.client(), {kCli, "pathchar", EmulatedLink::kServer, "--overlap"}), 60000);
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 2u) << r.out;
  EXPECT_EQ(out[0], "pathchar to 10.74.2.2: up to 1440 requests of 64 to 1472 bytes, until the estimate is stable");
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(out[1], m,
                       std::regex("bandwidth estimate: (\\d+) kbit/s \\(the minimum round trips of (\\d+) sizes: "
                                  "slope \\d\\.\\d{4} us/byte, fit (0\\.9\\d{3}|1\\.0000)\\)")))
      << out[1];
  EXPECT_GE(std::stoi(m[1]), 8000);
  EXPECT_LE(std::stoi(m[1]), 12000);
  EXPECT_GE(std::stoi(m[2]), 40);
}

TEST(CliProbeCommands, PortsListsEachPortWithItsState) {
  QV_SKIP_WITHOUT_NAMESPACES();
  TestNetwork network;
  const std::string client = network.addHost();
  const std::string server = network.addHost();
  network.link(client, "10.75.0.1/24", server, "10.75.0.2/24");
  network.filter(server, "input", "tcp dport 1755 drop");
  ASSERT_TRUE(network.ok()) << network.error();
  NetnsListener listener(server, "10.75.0.2", 80);
  ASSERT_TRUE(listener.ok()) << listener.error();
  const CommandResult r = runCommand(
      network.command(client, {kCli, "ports", "10.75.0.2", "80", "554", "1755", "--timeout", "300"}));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "ports of 10.75.0.2, time-out 300 ms\n"
                   "port 80: open\n"
                   "port 554: closed\n"
                   "port 1755: no answer\n"
                   "1 of 3 ports open\n");
}

}  // namespace
