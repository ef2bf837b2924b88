// The catalogue update against a real FTP server on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_takeover.h"
#include "catalogue/catalogue_updater.h"
#include "catalogue/update_messages.h"
#include "common/settings_store.h"
#include "file_text.h"
#include "ftp_server.h"
#include "message_wait.h"
#include "provider_xml.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "run_command.h"
#include "temp_folder.h"

using qv::test::readFile;

namespace {

using namespace qv;
using namespace qv::catalogue;
using qv::test::FtpServer;
using qv::test::TempFolder;

constexpr const char* kAccount = "updater";
constexpr const char* kPassword = "tr0ub4dor-update";

std::string providerXml(const std::string& name, bool editable) {
  return qv::test::providerXml({name, "h.example.net", 1, 1, editable});
}

// A settings folder, a data folder and an FTP root of the test's own.
class CatalogueUpdate : public ::testing::Test {
 public:
  void SetUp() override {
    if (std::string why = FtpServer::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    std::filesystem::create_directories(root() / "QvDataFiles");
    netrc_ = home_.path() / "netrc";
    writeNetrc(kPassword, 0600);
  }
  std::filesystem::path root() const { return home_.path() / "ftp"; }

  void writeNetrc(const std::string& password, mode_t mode) {
    std::ofstream(netrc_) << "machine 127.0.0.1\n  login " << kAccount << "\n  password " << password << "\n";
    chmod(netrc_.c_str(), mode);
  }
  // The counter file always; the catalogue when one is given.
  void serve(const std::string& counter, const std::string& catalogue) {
    std::ofstream(root() / "QvDataFiles" / "UpdCntr.txt") << counter;
    if (!catalogue.empty()) std::ofstream(root() / "QvDataFiles" / "data.xml") << catalogue;
  }
  void configure(int port, std::int32_t lastUpdate) {
    std::filesystem::create_directories(home_.path() / "config" / "quorvane");
    std::ofstream(SettingsStore::path()) << "[Quorvane]\nupdateServer=127.0.0.1:" << port
                                         << "\nupdateAccount=" << kAccount << "\nupdateNetrc=" << netrc_.string()
                                         << "\nLastUpdate=" << static_cast<std::uint32_t>(lastUpdate) << "\n";
  }

  struct Outcome {
    int result = 99;
    int replaced = -1;
    std::vector<std::uint32_t> progress;
    double seconds = 0;
  };
  // Runs one update to its end as the main window sees it, with the stop message after stopAfterMs.
  Outcome update(ProviderCatalogue& catalogue, int stopAfterMs = -1) {
    Outcome outcome;
    bool done = false;
    const WindowHandle window = createWindow(
        [&](WindowHandle, std::uint32_t id, WParam first, LParam second) -> LResult {
          if (id == WM_UPDATESTATUS) outcome.progress.push_back(static_cast<std::uint32_t>(first));
          if (id == WM_UPDATEDATA)
            outcome.replaced = takeOverCatalogue(catalogue, reinterpret_cast<const std::uint8_t*>(second), first);
          if (id == WM_UPDATEDONE) done = true;
          return 0;
        });
    const auto start = std::chrono::steady_clock::now();
    const CreatedThread thread = startCatalogueUpdate(window);
    EXPECT_NE(thread.handle, 0u);
    bool stopped = false;
    while (!done) {
      const double elapsedMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (elapsedMs > 30000) {
        ADD_FAILURE() << "the update did not end";
        break;
      }
      if (stopAfterMs >= 0 && !stopped && elapsedMs >= stopAfterMs) {
        stopCatalogueUpdate(thread.id);
        stopped = true;
      }
      Message m;
      if (qv::test::nextMessage(m, 50)) dispatchMessage(m);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitForThread(thread.handle);
    outcome.result = threadExitCode(thread.handle).value_or(99);
    closeThreadHandle(thread.handle);
    destroyWindow(window);
    return outcome;
  }

  static void ownCatalogue(ProviderCatalogue& catalogue) {
    for (const char* name : {"old-1", "mine", "old-2"}) {
      Provider& p = catalogue.addBack();
      p.name = name;
      p.editable = std::string(name) == "mine";
    }
  }
  static std::vector<std::string> names(const ProviderCatalogue& catalogue) {
    std::vector<std::string> out;
    for (const auto& p : catalogue.providers()) out.push_back(p->name);
    return out;
  }

  TempFolder home_;
  std::filesystem::path netrc_;
};

TEST_F(CatalogueUpdate, CountersCataloguesAndTheirLimits) {
  const std::string three = "<root bandwidth=\"1\">" + providerXml("new-1", false) + providerXml("own-offer", true) +
                            providerXml("new-2", false) + providerXml("new-3", false) + "</root>";
  // Exactly 10000 bytes: a name padded to fit.
  const std::string shortest = "<root bandwidth=\"1\">" + providerXml("big", false) + "</root>";
  const std::string bigName = "big" + std::string(10000 - shortest.size(), 'x');
  const std::string big = "<root bandwidth=\"1\">" + providerXml(bigName, false) + "</root>";
  ASSERT_EQ(big.size(), 10000u);
  const std::vector<std::string> unchanged = {"old-1", "mine", "old-2"};
  const struct {
    const char* what;
    std::string counter, catalogue;
    std::int32_t lastUpdate;
    int result;
    std::uint32_t lastUpdateAfter;
    std::vector<std::string> catalogueAfter;
  } cases[] = {
      {"counter 7 against 7", "7", three, 7, kUpdateNothingNew, 7, unchanged},
      {"counter 8 against 7", "8", three, 7, kUpdateDownloaded, 8, {"new-1", "new-2", "new-3", "mine"}},
      {"a download of editable entries only", "9",
       "<root bandwidth=\"1\">" + providerXml("x", true) + providerXml("y", true) + "</root>", 7, kUpdateDownloaded, 9,
       unchanged},
      {"a counter of 11 bytes", "00000000008", three, 7, kUpdateFailed, 7, unchanged},
      {"an empty counter", "", three, 7, kUpdateFailed, 7, unchanged},
      {"a counter without a number", "none", three, 7, kUpdateNothingNew, 7, unchanged},
      {"a catalogue of 10000 bytes", "8", big, 7, kUpdateDownloaded, 8, {bigName, "mine"}},
      {"a catalogue of 10001 bytes", "8", big + " ", 7, kUpdateFailed, 7, unchanged},
      {"counter -1 is the highest of all",
       "-1",
       three,
       7,
       kUpdateDownloaded,
       4294967295u,
       {"new-1", "new-2", "new-3", "mine"}},
      {"a catalogue without bandwidth", "8", "<root>" + providerXml("new-1", false) + "</root>", 7, kUpdateDownloaded,
       8, unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve(c.counter, c.catalogue);
    FtpServer server(root(), kAccount, kPassword);
    ASSERT_TRUE(server.ok()) << server.error();
    configure(server.port(), c.lastUpdate);
    ProviderCatalogue catalogue;
    ownCatalogue(catalogue);
    const Outcome outcome = update(catalogue);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(static_cast<std::uint32_t>(SettingsStore::readSetting("LastUpdate", -5)), c.lastUpdateAfter);
    EXPECT_EQ(names(catalogue), c.catalogueAfter);
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), 100u) << "the progress line is completed";
  }
}

TEST_F(CatalogueUpdate, FailuresLeaveLastUpdateAlone) {
  serve("8", "<root bandwidth=\"1\">" + providerXml("new-1", false) + "</root>");
  const struct {
    const char* what;
    std::function<void(CatalogueUpdate&, int& port)> arrange;
  } cases[] = {
      {"login refused", [](CatalogueUpdate& t, int&) { t.writeNetrc("wrong-password", 0600); }},
      {"the counter file is missing",
       [](CatalogueUpdate& t, int&) { std::filesystem::remove(t.root() / "QvDataFiles" / "UpdCntr.txt"); }},
      {"nobody listens", [](CatalogueUpdate&, int& port) { port = 1; }},
      {"a netrc that others can read", [](CatalogueUpdate& t, int&) { t.writeNetrc(kPassword, 0644); }},
      {"a netrc that others can write", [](CatalogueUpdate& t, int&) { t.writeNetrc(kPassword, 0602); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve("8", "");
    writeNetrc(kPassword, 0600);
    FtpServer server(root(), kAccount, kPassword);
    ASSERT_TRUE(server.ok()) << server.error();
    int port = server.port();
    c.arrange(*this, port);
    configure(port, 7);
    ProviderCatalogue catalogue;
    ownCatalogue(catalogue);
    EXPECT_EQ(update(catalogue).result, kUpdateFailed);
    EXPECT_EQ(SettingsStore::readSetting("LastUpdate", -5), 7);
    EXPECT_EQ(catalogue.size(), 3u);
  }
  // No server set at all: failed at once.
  std::ofstream(SettingsStore::path()) << "[Quorvane]\nLastUpdate=7\n";
  ProviderCatalogue catalogue;
  const Outcome outcome = update(catalogue);
  EXPECT_EQ(outcome.result, kUpdateFailed);
  EXPECT_LT(outcome.seconds, 2.0);
}

TEST_F(CatalogueUpdate, StallingServerIsAbandonedAtTheFiftyFirstTickAndStopEndsItAtOnce) {
  serve("8", "<root bandwidth=\"1\">" + providerXml("new-1", false) + "</root>");
  FtpServer server(root(), kAccount, kPassword, /*stall=*/true);
  ASSERT_TRUE(server.ok()) << server.error();
  configure(server.port(), 7);

  ProviderCatalogue catalogue;
  const Outcome slow = update(catalogue);
  EXPECT_EQ(slow.result, kUpdateFailed);
  std::vector<std::uint32_t> ticks;
  for (std::uint32_t p = 2; p <= 100; p += 2) ticks.push_back(p);
  ticks.push_back(100);  // the finish completes the line
  EXPECT_EQ(slow.progress, ticks);
  // 51 ticks of 400 ms, then the finish's 300 ms.
  EXPECT_GT(slow.seconds, 20.0);
  EXPECT_LT(slow.seconds, 23.0);

  const Outcome stopped = update(catalogue, 1000);
  EXPECT_EQ(stopped.result, kUpdateFailed);
  EXPECT_LT(stopped.seconds, 2.5) << "the stop message did not end the exchange at once";
  EXPECT_EQ(SettingsStore::readSetting("LastUpdate", -5), 7);
}

TEST_F(CatalogueUpdate, PasswordReachesNoFileAndNoOutput) {
  serve("8", "<root bandwidth=\"1\">" + providerXml("new-1", false) + "</root>");
  FtpServer server(root(), kAccount, kPassword);
  ASSERT_TRUE(server.ok()) << server.error();
  configure(server.port(), 7);
  const auto data = home_.path() / "data";
  const auto r = qv::test::runCommand(
      {QV_CLI_PATH, "update", "--json"}, 30000,
      {"QUORVANE_HOME=" + data.string(), "XDG_CONFIG_HOME=" + (home_.path() / "config").string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "{\"result\":0,\"counter\":8,\"replaced\":1}\n");
  EXPECT_EQ((r.out + r.err).find(kPassword), std::string::npos);
  for (const auto& file : std::filesystem::recursive_directory_iterator(home_.path())) {
    if (!file.is_regular_file() || file.path() == netrc_ || file.path().string().find("/ftp/") != std::string::npos)
      continue;
    EXPECT_EQ(readFile(file.path()).find(kPassword), std::string::npos) << file.path();
  }
  EXPECT_NE(readFile(data / "data.xml").find("name=\"new-1\""), std::string::npos);
}

TEST_F(CatalogueUpdate, TheCommandLineSaysWhatHappened) {
  FtpServer server(root(), kAccount, kPassword);
  ASSERT_TRUE(server.ok()) << server.error();
  const auto data = home_.path() / "data";
  const auto run = [&] {
    return qv::test::runCommand(
        {QV_CLI_PATH, "update"}, 30000,
        {"QUORVANE_HOME=" + data.string(), "XDG_CONFIG_HOME=" + (home_.path() / "config").string()});
  };
  const struct {
    const char* what;
    std::function<void(CatalogueUpdate&)> arrange;
    int exitStatus;
    std::string says;
  } cases[] = {
      {"a download with no predefined provider",
       [](CatalogueUpdate& t) { t.serve("8", "<root bandwidth=\"1\">" + providerXml("own", true) + "</root>"); }, 0,
       "update: catalogue 8 downloaded, but it holds no usable predefined providers; the catalogue stays as it was\n"},
      {"a download that is no catalogue", [](CatalogueUpdate& t) { t.serve("9", "not a catalogue"); }, 0,
       "update: catalogue 9 downloaded, but it holds no usable predefined providers; the catalogue stays as it was\n"},
      {"a netrc that others can read",
       [](CatalogueUpdate& t) {
         t.serve("10", "");
         t.writeNetrc(kPassword, 0644);
       },
       1, "update: refused: " + netrc_.string() + " can be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeNetrc(kPassword, 0600);
    c.arrange(*this);
    configure(server.port(), 7);
    const std::string before = readFile(data / "data.xml");
    const auto r = run();
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    if (!before.empty()) {
      EXPECT_EQ(readFile(data / "data.xml"), before) << "the catalogue changed";
    }
  }
  std::ofstream(SettingsStore::path()) << "[Quorvane]\nLastUpdate=7\n";
  const auto r = run();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.out.find("update: refused: no update server is set (updateServer in "), std::string::npos) << r.out;
}

TEST_F(CatalogueUpdate, APasswordWithALineBreakIsRefusedBeforeTheServerHearsAnything) {
  serve("8", "<root bandwidth=\"1\">" + providerXml("new-1", false) + "</root>");
  std::filesystem::create_directories(root() / "QvDataFiles" / "keep");
  const auto log = home_.path() / "commands.log";
  FtpServer server(root(), kAccount, kPassword, false, log);
  ASSERT_TRUE(server.ok()) << server.error();
  configure(server.port(), 7);
  std::ofstream(netrc_, std::ios::trunc) << "machine 127.0.0.1\n  login " << kAccount << "\n  password \"" << kPassword
                                         << "\r\nRMD QvDataFiles/keep\r\nDELE QvDataFiles/data.xml\"\n";
  ProviderCatalogue catalogue;
  ownCatalogue(catalogue);
  EXPECT_EQ(update(catalogue).result, kUpdateFailed);
  EXPECT_EQ(catalogue.size(), 3u);
  EXPECT_EQ(SettingsStore::readSetting("LastUpdate", -5), 7);
  EXPECT_TRUE(std::filesystem::exists(root() / "QvDataFiles" / "data.xml"));
  EXPECT_TRUE(std::filesystem::exists(root() / "QvDataFiles" / "keep"));
  const std::string commands = readFile(log);
  EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("RMD"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("PASS"), std::string::npos) << "the password was sent: " << commands;
  // The same server hears a sound login, so the log above would have shown one.
  writeNetrc(kPassword, 0600);
  EXPECT_EQ(update(catalogue).result, kUpdateDownloaded);
  EXPECT_NE(readFile(log).find("PASS " + std::string(kPassword)), std::string::npos) << readFile(log);
}

TEST_F(CatalogueUpdate, ADownloadWithADocumentTypeIsRefusedQuickly) {
  // 9.8 KB that used to become megabytes: one entity referenced in every attribute.
  std::string refs;
  for (int i = 0; i < 300; ++i) refs += "&e;";
  std::string entry = "<provider";
  for (const char* name : {"name", "ip"}) entry += std::string(" ") + name + "=\"" + refs + "\"";
  entry += " flash=\"1\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"0\" "
           "chk_winmedia=\"0\" chk_self=\"0\" editable=\"0\"/>";
  const std::string download = "<!DOCTYPE root [<!ENTITY e \"" + std::string(2000, 'x') +
                               "\">]><root bandwidth=\"1\">" + entry + providerXml("new-1", false) + "</root>";
  ASSERT_LE(download.size(), 10000u);
  serve("8", download);
  FtpServer server(root(), kAccount, kPassword);
  ASSERT_TRUE(server.ok()) << server.error();
  configure(server.port(), 7);
  ProviderCatalogue catalogue;
  ownCatalogue(catalogue);
  const Outcome outcome = update(catalogue);
  EXPECT_EQ(outcome.result, kUpdateDownloaded);
  EXPECT_EQ(outcome.replaced, 0) << "a catalogue with a document type was taken over";
  EXPECT_EQ(names(catalogue), (std::vector<std::string>{"old-1", "mine", "old-2"}));
  EXPECT_LT(outcome.seconds, 5.0);
  EXPECT_EQ(SettingsStore::readSetting("LastUpdate", -5), 8) << "the counter was taken, as for any unusable catalogue";
}

}  // namespace
