// quorvane-cli over IPv6: -4 and -6, the addressFamily setting, IPv6 addresses in the readable
// and the JSON output, and a port probe of a dual-stack host, run in a namespace of its own.
#include <gtest/gtest.h>

#include <memory>

#include "file_text.h"
#include "netns_listener.h"
#include "run_command.h"
#include "temp_folder.h"
#include "test_netns.h"
#include "test_network.h"

namespace {

using qv::test::CommandResult;
using qv::test::runCommand;

const std::string kCli = QV_CLI_PATH;

// client — server, dual-stack; the server listens on 80 over both families. dual.test has an
// address of each family, six.test only an IPv6 one.
class CliIpv6 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = qv::test::TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    client = network.addHost();
    server = network.addHost();
    network.link(client, "10.76.0.1/24 fd76::1/64", server, "10.76.0.2/24 fd76::2/64");
    network.setHosts(client, "127.0.0.1 localhost\n10.76.0.2 dual.test\nfd76:0:0::2 dual.test\nfd76::2 six.test\n");
    ASSERT_TRUE(network.ok()) << network.error();
    web4 = std::make_unique<qv::test::NetnsListener>(server, "10.76.0.2", 80);
    web6 = std::make_unique<qv::test::NetnsListener>(server, "fd76::2", 80);
    flash4 = std::make_unique<qv::test::NetnsListener>(server, "10.76.0.2", 1935);
    flash6 = std::make_unique<qv::test::NetnsListener>(server, "fd76::2", 1935);
    ASSERT_TRUE(web4->ok() && web6->ok() && flash4->ok() && flash6->ok())
        << web4->error() << web6->error() << flash4->error() << flash6->error();
  }
  CommandResult cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config.path().string(),
                                            "QUORVANE_HOME=" + config.path().string()};
    environment.insert(environment.end(), env.begin(), env.end());
    return runCommand(network.command(client, argv), 30000, environment);
  }

  qv::test::TestNetwork network;
  qv::test::TempFolder config;
  std::string client, server;
  std::unique_ptr<qv::test::NetnsListener> web4, web6, flash4, flash6;
};

TEST_F(CliIpv6, ResolveTakesMinusFourMinusSixAndTheSetting) {
  const CommandResult six = cli({"resolve", "-6", "dual.test"});
  EXPECT_EQ(six.exitStatus, 0) << six.err;
  EXPECT_EQ(six.out, "dual.test has IPv6 address fd76::2\ndual.test: 1 address\n");
  const CommandResult four = cli({"resolve", "dual.test", "-4"});
  EXPECT_EQ(four.exitStatus, 0) << four.err;
  EXPECT_EQ(four.out, "dual.test has address 10.76.0.2\ndual.test: 1 address\n");
  const CommandResult both = cli({"resolve", "dual.test"});
  EXPECT_EQ(both.exitStatus, 0) << both.err;
  EXPECT_NE(both.out.find("dual.test has address 10.76.0.2\n"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("dual.test has IPv6 address fd76::2\n"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("dual.test: 2 addresses\n"), std::string::npos) << both.out;

  const CommandResult json = cli({"resolve", "six.test", "--json"});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_NE(json.out.find("{\"msg\":\"PM_RESOLVE_ADDRESS6\",\"w\":"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(",\"l\":0,\"addr\":\"fd76::2\"}\n{\"msg\":\"PM_RESOLVE_DONE\",\"w\":1,\"l\":0}\n"),
            std::string::npos)
      << json.out;

  // The setting chooses where no flag does; a flag overrides it.
  std::filesystem::create_directories(config.path() / "quorvane");
  qv::test::writeFile(config.path() / "quorvane" / "settings.ini", "[Quorvane]\naddressFamily=6\n");
  EXPECT_EQ(cli({"resolve", "dual.test"}).out, six.out);
  EXPECT_EQ(cli({"resolve", "dual.test", "-4"}).out, four.out);
  qv::test::writeFile(config.path() / "quorvane" / "settings.ini", "[Quorvane]\naddressFamily=4\n");
  const CommandResult noIpv4 = cli({"resolve", "six.test"});
  EXPECT_EQ(noIpv4.exitStatus, 1);

  const CommandResult clash = cli({"resolve", "dual.test", "-4", "-6"});
  EXPECT_EQ(clash.exitStatus, 2);
  EXPECT_NE(clash.err.find("-4 and -6 exclude each other"), std::string::npos) << clash.err;
  EXPECT_TRUE(clash.out.empty());
}

TEST_F(CliIpv6, PortsOfADualStackHostByEitherFamilyAndByLiteral) {
  const struct {
    std::vector<std::string> args;
    const char* heading;
  } cases[] = {
      {{"ports", "-6", "dual.test", "80", "81", "--timeout", "2000"}, "ports of fd76::2, time-out 2000 ms\n"},
      {{"ports", "-4", "dual.test", "80", "81", "--timeout", "2000"}, "ports of 10.76.0.2, time-out 2000 ms\n"},
      {{"ports", "FD76:0:0:0:0:0:0:2", "80", "81", "--timeout", "2000", "--overlap"},
       "ports of fd76::2, time-out 2000 ms\n"},
  };
  for (const auto& c : cases) {
    const CommandResult r = cli(c.args);
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.heading) + "port 80: open\nport 81: closed\n1 of 2 ports open\n");
  }
  const CommandResult refused = cli({"ports", "-4", "fd76::2", "80"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("is an IPv6 address"), std::string::npos) << refused.err;
}

TEST_F(CliIpv6, ATestOfADualStackHostTestsBothAddressesAndReportsThemCompressed) {
  const auto report = config.path() / "report.html";
  const CommandResult r = cli(
      {"test", "dual.test", "--formats", "flash", "--on-error", "continue", "--json", "--report", report.string()});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"fd76::2\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"10.76.0.2\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dual.test [IP 2]"), std::string::npos) << r.out;
  const std::string html = qv::test::readFile(report);
  EXPECT_NE(html.find("fd76::2"), std::string::npos);
  EXPECT_NE(html.find("dual.test [IP 2]"), std::string::npos);

  // -6 tests the IPv6 address alone, and an uncompressed literal is tested as its compressed self.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"test", "-6", "dual.test"}, std::vector<std::string>{"test", "FD76:0::2"}}) {
    const CommandResult six = cli({args[0], args[1], args.size() > 2 ? args[2] : "--json", "--formats", "flash",
                                   "--on-error", "continue", "--json"});
    SCOPED_TRACE(args[1]);
    EXPECT_EQ(six.exitStatus, 0) << six.out << six.err;
    EXPECT_NE(six.out.find("\"fd76::2\""), std::string::npos) << six.out;
    EXPECT_EQ(six.out.find("10.76.0.2"), std::string::npos) << six.out;
    EXPECT_EQ(six.out.find("[IP 2]"), std::string::npos) << six.out;
    EXPECT_EQ(six.out.find("FD76"), std::string::npos) << six.out;
  }
}

}  // namespace
