// quorvane-cli providers on a data folder of the test's own.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_lock.h"
#include "file_text.h"
#include "provider_xml.h"
#include "run_command.h"
#include "temp_folder.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

class CliProviders : public ::testing::Test {
 protected:
  CommandResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "providers");
    return cli(args);
  }
  // Any command, with settings of the test's own (no update server: an update fails at once).
  CommandResult cli(std::vector<std::string> args, int timeoutMs = 30000) {
    args.insert(args.begin(), kCli);
    return runCommand(
        args, timeoutMs,
        {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + (home_.path() / "config").string()});
  }
  std::filesystem::path path() const { return home_.path() / "data.xml"; }
  std::string file() const {
    std::ifstream in(home_.path() / "data.xml", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  TempFolder home_;
};

TEST_F(CliProviders, FirstStartSeedsTheShippedCatalogueNumberedFromOne) {
  const CommandResult r = run({"--json"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(
      r.out.rfind("{\"bandwidth\":128,\"providers\":[{\"guid\":1,\"name\":\"This computer\",\"host\":\"localhost\","
                  "\"address\":\"\",\"formats\":15,\"checks\":31,\"editable\":false},{\"guid\":2,",
                  0),
      0u)
      << r.out;
  EXPECT_NE(file().find("ip=\"localhost\""), std::string::npos) << "the working copy was made";
}

TEST_F(CliProviders, AddSelectBandwidthAndRemoveReachTheFile) {
  ASSERT_EQ(run({}).exitStatus, 0);
  CommandResult r = run({"add", "  My relay ", "10.20.30.40"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("6. My relay (10.20.30.40): flash* qt* real* winmedia*; selected; your own"), std::string::npos)
      << r.out;
  EXPECT_NE(file().find(providerXml({"My relay", "10.20.30.40", 15, 31, true})), std::string::npos) << file();

  ASSERT_EQ(run({"select", "1", "off"}).exitStatus, 0);
  ASSERT_EQ(run({"bandwidth", "512"}).exitStatus, 0);
  r = run({"--json"});
  EXPECT_NE(r.out.find("{\"bandwidth\":512,"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("\"name\":\"This computer\",\"host\":\"localhost\",\"address\":\"\",\"formats\":15,\"checks\":15"),
      std::string::npos)
      << r.out;
  // After a restart the dotted address is the provider's host.
  EXPECT_NE(r.out.find("{\"guid\":6,\"name\":\"My relay\",\"host\":\"10.20.30.40\",\"address\":\"\""),
            std::string::npos)
      << r.out;

  r = run({"remove", "1"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("\"This computer\" is a predefined provider; only your own can be removed"), std::string::npos)
      << r.err;
  EXPECT_NE(file().find("This computer"), std::string::npos);
  ASSERT_EQ(run({"remove", "6"}).exitStatus, 0);
  EXPECT_EQ(file().find("My relay"), std::string::npos);
}

TEST_F(CliProviders, BadInputIsRefusedAndChangesNothing) {
  ASSERT_EQ(run({}).exitStatus, 0);
  const std::string before = file();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"add", "   ", "example.org"}, "Enter valid provider's name."},
      {{"add", "a \"b\"", "example.org"}, "Provider's name cannot contain double quotes."},
      {{"add", "a", "bad host"}, "Enter valid provider's DNS or IP"},
      {{"add", "a"}, "wrong number of arguments"},
      {{"remove", "0"}, "INDEX must be a number from 1 to 5"},
      {{"remove", "six"}, "INDEX must be a number from 1 to 5"},
      {{"select", "1", "maybe"}, "select takes on or off"},
      {{"bandwidth", "2000001"}, "Bandwidth must be an integer value in range from 1 to 2000000"},
      {{"bandwidth", "0"}, "Bandwidth must be an integer value in range from 1 to 2000000"},
      {{"rename", "1"}, "unknown action 'rename'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const CommandResult r = run(c.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(file(), before);
  EXPECT_EQ(run({"bandwidth", "2000000"}).exitStatus, 0);
}

TEST_F(CliProviders, HostileNamesAndHostsAreRefusedOrComeBackAsTheyWere) {
  ASSERT_EQ(run({}).exitStatus, 0);
  const struct {
    const char* what;
    std::string name, host;
    const char* refusal;  // nullptr: added
  } cases[] = {
      {"accents", "R\xc3\xa9seau \xe2\x82\xac", "tv.example.org", nullptr},
      {"markup", "<i>&amp;</i>", "tv.example.org", nullptr},
      {"a control character",
       "a\x01"
       "b",
       "tv.example.org", "Enter valid provider's name."},
      {"a line feed", "a\nb", "tv.example.org", "Enter valid provider's name."},
      {"invalid UTF-8",
       "a\xff"
       "b",
       "tv.example.org", "Enter valid provider's name."},
      {"U+FFFE", "a\xef\xbf\xbe", "tv.example.org", "Enter valid provider's name."},
      {"an encoded surrogate", "a\xed\xa0\x80", "tv.example.org", "Enter valid provider's name."},
      {"a C1 control",
       "a\xc2\x9b"
       "31m",
       "tv.example.org", "Enter valid provider's name."},
      {"a host with a control character", "x", "tv\x01.example.org", "Enter valid provider's DNS or IP"},
      {"a host with invalid UTF-8", "x", "tv\xc3.example.org", "Enter valid provider's DNS or IP"},
  };
  std::size_t providers = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = file();
    const CommandResult r = run({"add", c.name, c.host});
    if (c.refusal) {
      EXPECT_EQ(r.exitStatus, 2);
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
      EXPECT_EQ(file(), before);
    } else {
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      ++providers;
    }
    // Whatever happened, the file loads back whole, and the next run lists it all.
    qv::catalogue::CatalogueFile loaded;
    EXPECT_TRUE(loaded.open(path())) << loaded.problem().reason;
    const CommandResult list = run({});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find(std::to_string(providers) + ". "), std::string::npos) << list.out;
    if (!c.refusal) {
      EXPECT_NE(list.out.find(std::to_string(providers) + ". " + c.name + " (" + c.host + ")"), std::string::npos)
          << list.out;
    }
  }
}

// Files that hold no catalogue: every command says so, with the file's name, and leaves it be.
TEST_F(CliProviders, AnUnreadableCatalogueIsNamedAndNeverReplaced) {
  const std::string provider = providerXml({"a", "h", 1, 17, true});
  const std::string six = "<root bandwidth=\"300\">" + provider + provider + provider + provider + provider + provider +
                          "</root>";
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"truncated", six.substr(0, six.size() - 9), "not well-formed XML (line 1: "},
      {"the wrong root", "<catalogue bandwidth=\"300\">" + provider + "</catalogue>",
       "its document element is not \"root\""},
      {"empty", "", "Document is empty"},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0",
                   12) +
           std::string(200, '\x90'),
       "not well-formed XML"},
      {"invalid UTF-8", "<root bandwidth=\"300\"><provider name=\"caf\xe9\"/></root>", "not well-formed XML"},
      {"an attribute over the parser's limit",
       "<root bandwidth=\"300\"><provider name=\"" + std::string(10'000'001, 'n') + "\"/></root>",
       "not well-formed XML"},
      {"a document type with entities",
       "<!DOCTYPE root [<!ENTITY e \"xxxxxxxxxx\">]><root bandwidth=\"300\">" + provider + "</root>",
       "document type declaration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path(), std::ios::binary) << c.bytes;
    for (const std::vector<std::string>& command : {std::vector<std::string>{"providers"},
                                                    {"providers", "add", "mine", "mine.example.org"},
                                                    {"providers", "bandwidth", "64"},
                                                    {"test", "127.0.0.1", "--formats", "flash"},
                                                    {"test", "--selected"},
                                                    {"update"}}) {
      SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
      const auto start = std::chrono::steady_clock::now();
      const CommandResult r = cli(command);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
      EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("cannot read the catalogue " + path().string() + ": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err.substr(0, 300);
      EXPECT_TRUE(file() == c.bytes) << "the file was changed";
    }
  }
}

TEST_F(CliProviders, TwoCommandsAddingAtOnceLoseNothing) {
  ASSERT_EQ(run({}).exitStatus, 0);
  constexpr int kRounds = 25;
  std::vector<std::string> failures[2];
  std::thread loops[2];
  for (int loop = 0; loop < 2; ++loop)
    loops[loop] = std::thread([&, loop] {
      for (int i = 0; i < kRounds; ++i) {
        const std::string name = "loop" + std::to_string(loop) + "-" + std::to_string(i);
        const CommandResult r = run({"add", name, name + ".example.org"});
        if (r.exitStatus != 0) failures[loop].push_back(name + ": " + r.err);
      }
    });
  for (auto& t : loops) t.join();
  EXPECT_TRUE(failures[0].empty() && failures[1].empty())
      << (failures[0].empty() ? "" : failures[0][0]) << (failures[1].empty() ? "" : failures[1][0]);
  const std::string text = file();
  for (int loop = 0; loop < 2; ++loop)
    for (int i = 0; i < kRounds; ++i) {
      const std::string name = "loop" + std::to_string(loop) + "-" + std::to_string(i);
      EXPECT_NE(text.find("name=\"" + name + "\""), std::string::npos) << name << " was lost";
    }
}

TEST_F(CliProviders, ASettingsFileThatIsNoRegularFileIsPassedOverWithoutWaiting) {
  const auto settings = home_.path() / "config" / "quorvane" / "settings.ini";
  std::filesystem::create_directories(settings.parent_path());
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    std::filesystem::remove(settings);
    if (fifo) ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    else std::filesystem::create_symlink("/dev/zero", settings);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ports", "127.0.0.1", "9", "--timeout", "200"}, {"update"}}) {
      SCOPED_TRACE(command[0]);
      const CommandResult r = cli(command, 10000);
      EXPECT_LT(r.elapsedMs, 5000.0) << "it waited on the settings file";
      EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.exitStatus << r.err;
    }
    EXPECT_EQ(std::filesystem::symlink_status(settings).type(),
              fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink)
        << "left as it was";
  }
}

TEST_F(CliProviders, ALinkToWhatIsNoCatalogueGetsNoLockBesideItsTarget) {
  // Stand-ins, in a folder of the test's own, for /dev/zero, /dev/null and /tmp.
  TempFolder outside;
  ASSERT_EQ(mkfifo((outside.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(outside.path() / "folder");
  const bool device = mknod((outside.path() / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // as root
  for (const char* target : {"fifo", "folder", "zero", "missing"}) {
    if (std::string(target) == "zero" && !device) continue;
    SCOPED_TRACE(target);
    std::filesystem::remove(path());
    std::filesystem::create_symlink(outside.path() / target, path());
    // A missing target elsewhere: the update takes the lock and, without a server, writes nothing.
    std::vector<std::vector<std::string>> commands = {{"update"}};
    if (std::string(target) != "missing")
      commands.insert(commands.begin(),
                      {{"providers", "add", "mine", "mine.example.org"}, {"providers", "bandwidth", "64"}});
    for (const auto& command : commands) {
      SCOPED_TRACE(command.back());
      const CommandResult r = cli(command, 10000);
      EXPECT_LT(r.elapsedMs, 5000.0);
      if (std::string(target) != "missing") {
        EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("cannot read the catalogue " + path().string() + ": "), std::string::npos) << r.err;
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(outside.path()))
      EXPECT_FALSE(entry.path().extension() == ".lock") << entry.path() << " was made";
    EXPECT_TRUE(std::filesystem::is_symlink(path())) << "the link stays";
  }
}

TEST_F(CliProviders, NamesFromTheFileReachTheTerminalWithTheirControlCharactersEscaped) {
  // &#10; would forge a list line, U+009B is a terminal's control sequence introducer.
  qv::test::writeFile(path(),
                      "<root bandwidth=\"128\"><provider name=\"Relay&#10;2. Forged (evil.example): flash*; "
                      "selected; your own&#155;2J&#127;&#9;\" ip=\"relay&#13;.example.org\" flash=\"1\" qt=\"0\" "
                      "real=\"0\" winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"0\" chk_winmedia=\"0\" "
                      "chk_self=\"0\" editable=\"1\"/></root>");
  const CommandResult r = run({});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "bandwidth: 128 kbit/s\n"
      "1. Relay\\x0A2. Forged (evil.example): flash*; selected; your own\\u009B2J\\x7F\\x09 (relay\\x0D.example.org): "
      "flash*; not selected; your own\n"
      "(* marks the formats chosen for testing)\n");
  const CommandResult json = run({"--json"});
  EXPECT_NE(json.out.find("\"name\":\"Relay\\n2. Forged"), std::string::npos)
      << "JSON keeps its own escapes: " << json.out;
}

TEST_F(CliProviders, AWriteErrorOnTheStandardOutputEndsWithAFailure) {
  ASSERT_EQ(run({}).exitStatus, 0);
  // A full disk, and a reader that has gone while SIGPIPE is ignored.
  for (const std::string& shell :
       {std::string("exec \"$0\" providers > /dev/full"),
        std::string("trap '' PIPE; (sleep 0.3; exec \"$0\" providers --json) | true; exit ${PIPESTATUS[0]}")}) {
    SCOPED_TRACE(shell);
    const CommandResult r = runCommand(
        {"/bin/bash", "-c", shell, kCli}, 30000,
        {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + (home_.path() / "config").string()});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("quorvane-cli: cannot write to the standard output"), std::string::npos) << r.err;
  }
}

TEST(CliProvidersFirstUse, AnAddRacingListsOnAFreshDataFolderIsKept) {
  // Each round starts with no working copy: the add makes it under the lock, while lists (which
  // take no lock) make it too. None may copy the shipped file over the add's change.
  constexpr int kRounds = 60;
  int lost = 0;
  std::string example;
  for (int round = 0; round < kRounds; ++round) {
    TempFolder home;
    const std::vector<std::string> environment = {"QUORVANE_HOME=" + home.path().string(),
                                                  "XDG_CONFIG_HOME=" + (home.path() / "config").string()};
    CommandResult added;
    std::vector<std::thread> others;
    for (int k = 0; k < 3; ++k)
      others.emplace_back([&, k] {
        std::vector<std::string> list = {kCli, "providers"};
        if (k == 0) list.push_back("--json");
        runCommand(list, 30000, environment);
      });
    std::thread adder([&] {
      added = runCommand({kCli, "providers", "add", "mine", "10.20.30.40"}, 30000, environment);
    });
    adder.join();
    for (auto& t : others) t.join();
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    ASSERT_NE(added.out.find("mine (10.20.30.40)"), std::string::npos) << "the add lists its entry";
    const std::string text = qv::test::readFile(home.path() / "data.xml");
    if (text.find("name=\"mine\"") == std::string::npos) {
      ++lost;
      example = text;
    }
  }
  EXPECT_EQ(lost, 0) << "the add's entry was lost " << lost << " times in " << kRounds << "; for example:\n" << example;
}

TEST_F(CliProviders, WhileTheProgramHasTheCatalogueOpenAChangeIsRefused) {
  ASSERT_EQ(run({}).exitStatus, 0);
  const std::string before = file();
  std::string error;
  {
    // What the desktop program holds from start-up to its end.
    auto program = qv::catalogue::CatalogueLock::acquire(path(), qv::catalogue::CatalogueLock::Holder::Program,
                                                         std::chrono::milliseconds(0), &error);
    ASSERT_TRUE(program) << error;
    for (const std::vector<std::string>& change : {std::vector<std::string>{"add", "mine", "mine.example.org"},
                                                   {"remove", "1"},
                                                   {"select", "1", "off"},
                                                   {"bandwidth", "64"}}) {
      SCOPED_TRACE(change[0]);
      const auto start = std::chrono::steady_clock::now();
      const CommandResult r = run(change);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0) << "it waited";
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_NE(r.err.find("the catalogue " + path().string() + " is open in the Quorvane program (process " +
                           std::to_string(getpid()) + "); close the program and try again"),
                std::string::npos)
          << r.err;
    }
    for (const char* command : {"update", "test"}) {
      SCOPED_TRACE(command);
      const CommandResult r = std::string(command) == "update" ? cli({"update"})
                                                               : cli({"test", "--selected", "--bandwidth", "64"});
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_NE(r.err.find("is open in the Quorvane program"), std::string::npos) << r.err;
    }
    EXPECT_EQ(file(), before);
    EXPECT_EQ(run({}).exitStatus, 0) << "looking is always allowed";
    // A second copy of the program is refused too.
    EXPECT_FALSE(qv::catalogue::CatalogueLock::acquire(path(), qv::catalogue::CatalogueLock::Holder::Program,
                                                       std::chrono::milliseconds(0), &error));
  }
  EXPECT_EQ(run({"add", "mine", "mine.example.org"}).exitStatus, 0) << "the program has ended";
}

TEST_F(CliProviders, DirectoriesFifosAndLinksWhereTheCatalogueShouldBe) {
  // A directory and a FIFO: refused at once, and left.
  std::filesystem::create_directory(path());
  CommandResult r = run({"add", "mine", "mine.example.org"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("cannot read the catalogue " + path().string() + ": is a directory"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(path()));
  std::filesystem::remove(path());
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  r = run({"add", "mine", "mine.example.org"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_fifo(path()));
  std::filesystem::remove(path());

  // A link to a device: refused, and no file appears anywhere.
  std::filesystem::create_symlink("/dev/null", path());
  r = run({"add", "mine", "mine.example.org"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(path()));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  std::filesystem::remove(path());

  // A link to a catalogue kept elsewhere: it stays a link, the file keeps its permissions, and
  // a dangling one is made where it points.
  const auto kept = home_.path() / "kept" / "catalogue.xml";
  std::filesystem::create_directories(kept.parent_path());
  std::filesystem::create_symlink(kept, path());
  ASSERT_EQ(run({}).exitStatus, 0) << "the first copy goes where the link points";
  EXPECT_TRUE(std::filesystem::is_symlink(path()));
  ASSERT_TRUE(std::filesystem::is_regular_file(kept));
  chmod(kept.c_str(), 0640);
  r = run({"add", "mine", "mine.example.org"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(path()));
  std::ifstream in(kept);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("name=\"mine\""), std::string::npos);
  struct stat info {};
  stat(kept.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(CliProviders, AnErrorCatalogueThatIsADirectoryIsNoCrashAndTheBandwidthIsStored) {
  ASSERT_EQ(run({}).exitStatus, 0);
  std::filesystem::create_directory(home_.path() / "errors.xml");
  // A test of this computer only: its loopback is the one address that it sends to.
  const CommandResult r = cli(
      {"test", "127.0.0.1", "--formats", "flash", "--bandwidth", "64", "--on-error", "continue"}, 60000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 3) << r.exitStatus << r.out << r.err;
  EXPECT_NE(r.out.find("127.0.0.1 "), std::string::npos) << r.out;
  EXPECT_NE(file().find("<root bandwidth=\"64\">"), std::string::npos) << file();
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "errors.xml"));
}

TEST_F(CliProviders, AChangeMadeWhileATestRunsStaysWhenTheTestStoresItsBandwidth) {
  ASSERT_EQ(run({}).exitStatus, 0);
  // A test of this computer's loopback whose ports stage fails: it stops at the error question
  // until its standard input answers, which holds it in the middle of its run.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    setenv("QUORVANE_HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    execl(kCli.c_str(), kCli.c_str(), "test", "127.0.0.1", "--formats", "flash", "--bandwidth", "777", "--on-error",
          "ask", nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string seen;
  pollfd p{out[0], POLLIN, 0};
  while (seen.find("[c]ontinue?") == std::string::npos && poll(&p, 1, 30000) > 0) {
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  const bool asked = seen.find("[c]ontinue?") != std::string::npos;
  CommandResult added;
  if (asked) added = run({"add", "Added meanwhile", "added.example.org"});
  close(in[1]);  // the end of the input: every further question is answered "continue"
  while (poll(&p, 1, 30000) > 0) {
    char buffer[512];
    if (read(out[0], buffer, sizeof buffer) <= 0) break;
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(asked) << "the test asked no question: " << seen;
  EXPECT_EQ(added.exitStatus, 0) << "a running test held the catalogue: " << added.err;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(file().find("<root bandwidth=\"777\">"), std::string::npos) << file();
  EXPECT_NE(file().find("name=\"Added meanwhile\""), std::string::npos) << "the test's save lost the change";
}

}  // namespace
