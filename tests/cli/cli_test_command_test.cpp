// quorvane-cli test: whole runs against test hosts in namespaces, as a user starts them.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "emulated_link.h"
#include "file_text.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "run_command.h"
#include "temp_folder.h"
#include "test_network.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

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
    network_.setHosts(client_,
                      "127.0.0.1 localhost\n10.81.0.2 multi.test\n10.81.0.3 multi.test\n10.81.0.4 multi.test\n");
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
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n10\.81\.0\.2 +OK +(at least )?[0-9]+ +OK\n)"))) << r.out;
}

TEST_F(CliTestRun, TooLittleBandwidthFailsWithTheShortfallInTheReport) {
  // A line whose rate the test sets: 10 Mbit/s, short of the 20,000 kbit/s asked for.
  EmulatedLink link({10e6, 1000}, {10e6, 1000});
  ASSERT_TRUE(link.ok()) << link.error();
  NetnsListener flash(link.server(), EmulatedLink::kServer, 1935);
  ASSERT_TRUE(flash.ok()) << flash.error();
  const auto report = home_.path() / "run.qvr";
  const CommandResult r = runCommand(
      link.network().command(link.client(), {kCli, "test", EmulatedLink::kServer, "--formats", "flash", "--bandwidth",
                                             "20000", "--report", report.string(), "--json"}),
      60000, {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.path().string()});
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("\"success\":\"failed\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rband\":\"20000\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"step2res\":\"failed\""), std::string::npos) << r.out;
  const std::string html = readFile(report);
  EXPECT_NE(html.find("20000"), std::string::npos) << "the required bandwidth is in the report";
  EXPECT_NE(html.find("narrowest link"), std::string::npos) << "the report says which figure it is";
  EXPECT_EQ(html.rfind("<", 0), 0u) << "nothing before the report";
}

TEST_F(CliTestRun, APathFasterThanTheSeriesResolvesIsAtLeastItsBound) {
  // Two namespaces on one veth: no link in between that the series could measure.
  const CommandResult r = test({"10.81.0.2", "--formats", "flash", "--bandwidth", "2000000"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n10\.81\.0\.2 +OK +at least [0-9]+ +OK\n)"))) << r.out;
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

TEST_F(CliTestRun, ALongNameOfManyByteCharactersNamesEveryAddressWhole) {
  // 600 bytes of three-byte characters: a further address's name is the whole name, never one
  // cut inside a character.
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xE6\x97\xA5";
  writeFile(home_.path() / "data.xml",
            "<root bandwidth=\"64\"><provider name=\"" + name +
                "\" ip=\"multi.test\" flash=\"1\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\""
                " chk_real=\"0\" chk_winmedia=\"0\" chk_self=\"1\" editable=\"1\"/></root>");
  const CommandResult r = test({"--selected", "--json"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  std::vector<std::string> names;
  const std::regex ipname(R"re("ipname":"([^"]*)")re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), ipname); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  EXPECT_EQ(names, (std::vector<std::string>{name, name + " [IP 2]", name + " [IP 3]"})) << r.out;
}

TEST_F(CliTestRun, AReportToAFifoIsRefusedAtOnceAndAReportFileIsReplacedWhole) {
  const auto fifo = home_.path() / "pipe.qvr";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CommandResult r = test({"10.81.0.2", "--formats", "flash", "--report", fifo.string()}, 30000);
  EXPECT_EQ(r.exitStatus, 1) << "it waited for a reader of the FIFO: " << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Failed to save testing results."), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  const auto report = home_.path() / "run.qvr";
  writeFile(report, "old");
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(report.c_str(), &before), 0);
  r = test({"10.81.0.2", "--formats", "flash", "--report", report.string()});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_EQ(stat(report.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not renamed over the old file";
  EXPECT_NE(readFile(report).find("Quorvane Report for"), std::string::npos);
}

TEST_F(CliTestRun, UnknownNameAnsweredOnTheTerminalsBehalf) {
  // Answers come from standard input when asked for: restart first, then continue.
  const CommandResult r = runCommand(
      {"/bin/sh", "-c",
       "printf 'r\\nc\\n' | ip netns exec " + client_ + " " + kCli + " test nowhere.test --on-error ask"},
      60000, {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.path().string()});
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  std::size_t questions = 0;
  for (auto at = r.out.find("error number 11001"); at != std::string::npos;
       at = r.out.find("error number 11001", at + 1))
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

// The program on a pseudo-terminal of the test's own, as a user's shell starts it: standard
// input, output and error are the terminal, and Ctrl+C typed there interrupts it.
class Terminal {
 public:
  Terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> args;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }
  // Reads what the program writes until `text` has appeared (or, given empty, until it closes
  // the terminal); false after the watchdog.
  bool readUntil(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.empty() || screen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return text.empty();  // EIO once the program has gone
      screen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status, or -1 when the program has not ended within the watchdog.
  int exitStatus(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (status_ < 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      usleep(10 * 1000);
    }
    return status_;
  }

  std::string screen;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
};

TEST(CliTestInterrupt, CtrlCWhileTheErrorQuestionIsOpenCancelsAll) {
  NetnsOptions options;
  options.hosts = "127.0.0.1 localhost\n";  // nowhere.test does not resolve: the question comes
  QV_RUN_IN_NETNS(options);
  TempFolder home;
  Terminal terminal({kCli, "test", "nowhere.test"},
                    {"QUORVANE_HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string()});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.readUntil("[c]ontinue? ", 20000)) << terminal.screen;
  const auto interrupted = std::chrono::steady_clock::now();
  terminal.type("\x03");
  const bool closed = terminal.readUntil("", 5000);
  const int status = terminal.exitStatus(5000);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - interrupted).count();
  EXPECT_TRUE(closed) << "the question stayed open after Ctrl+C:\n" << terminal.screen;
  EXPECT_EQ(status, 3) << terminal.screen;
  EXPECT_LT(ms, 3000.0);
  EXPECT_NE(terminal.screen.find("Tests cancelled."), std::string::npos) << terminal.screen;
  EXPECT_TRUE(std::regex_search(terminal.screen, std::regex(R"(nowhere\.test +Failed +Not performed +Not performed)")))
      << terminal.screen;
}

}  // namespace
