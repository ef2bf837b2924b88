// The real program and the files it is given: report files that are no files or too large, a
// catalogue that cannot be read, and the catalogue held while the program has it open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "file_text.h"
#include "gui_session.h"
#include "provider_xml.h"
#include "run_command.h"

namespace qv::test {
namespace {

const std::string kCatalogue = catalogueXml({{"Mine", "host.example", 1, 17, true}}, 512);

CommandResult cli(GuiSession& session, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QV_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(
      argv, 30000,
      {"QUORVANE_HOME=" + session.home().string(), "XDG_CONFIG_HOME=" + (session.folder() / "config").string()});
}

TEST(GuiCatalogueFiles, AReportFileThatIsNoFileOrTooLargeGivesTheMessageAtOnce) {
  for (const char* name : {"folder.qvr", "fifo.qvr", "huge.qvr"}) {
    SCOPED_TRACE(name);
    GuiSession session;
    writeFile(session.home() / "data.xml", kCatalogue);
    const auto report = session.folder() / name;
    if (std::string(name) == "folder.qvr") std::filesystem::create_directory(report);
    if (std::string(name) == "fifo.qvr") {
      ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    }
    if (std::string(name) == "huge.qvr") {
      std::ofstream(report) << "<html>";
      std::filesystem::resize_file(report, 16u * 1024 * 1024 + 1);  // one byte over the limit
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.start({report.string()}));
    auto box = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; }, 5000);
    ASSERT_TRUE(box);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(box->title, "Quorvane");
    EXPECT_EQ(box->extra, "Failed to load saved report.");
    EXPECT_EQ(session.windows().size(), 1u) << "no report window";
    ASSERT_TRUE(session.request("respond " + box->id + " 1"));
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(readFile(session.home() / "data.xml"), kCatalogue);
  }
}

TEST(GuiCatalogueFiles, AnUnreadableCatalogueIsKeptAsideAndTheUserIsToldOnce) {
  GuiSession session;
  const std::string cut = std::string(kCatalogue).substr(0, 60);
  const auto file = session.home() / "data.xml";
  writeFile(file, cut);
  ASSERT_TRUE(session.start({}));
  auto box = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Quorvane");
  EXPECT_EQ(box->extra.rfind("The catalogue " + file.string() + " could not be read (not well-formed XML (line 1: ", 0),
            0u)
      << box->extra;
  EXPECT_NE(
      box->extra.find("It has been kept as " + file.string() + ".unreadable. Quorvane starts with an empty catalogue."),
      std::string::npos)
      << box->extra;
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  // Taken again until the box has been drawn (a blank picture packs into a few hundred bytes).
  const std::string shot = std::string(QV_SCREENSHOT_DIR) + "/unreadable_catalogue.png";
  EXPECT_TRUE(session.waitUntil([&] {
    std::error_code ec;
    return session.request("screenshot " + box->id + " " + shot) && std::filesystem::file_size(shot, ec) > 2000;
  }));
  ASSERT_TRUE(session.request("respond " + box->id + " 1"));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  ASSERT_TRUE(session.request("key " + main->id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(readFile(file.string() + ".unreadable"), cut) << "the unreadable file was not kept as it was";
  catalogue::CatalogueFile written;
  ASSERT_TRUE(written.open(file)) << written.problem().reason;
  EXPECT_EQ(written.bandwidth(), 128);

  // Told once: the next start finds the new catalogue and says nothing.
  GuiSession again;
  std::filesystem::copy(session.home(), again.home(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(again.start({}));
  main = again.waitForWindow([](const GuiWindow& w) { return w.visible; });
  ASSERT_TRUE(main);
  EXPECT_EQ(main->kind, "main");
  ASSERT_TRUE(again.request("key " + main->id + " Escape"));
  EXPECT_EQ(again.waitForExit(), 0);
  EXPECT_EQ(readFile(again.home() / "data.xml.unreadable"), cut);
}

TEST(GuiCatalogueFiles, WhileTheProgramIsOpenACommandLineChangeIsRefusedNotLost) {
  GuiSession session;
  writeFile(session.home() / "data.xml", kCatalogue);
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  CommandResult r = cli(session, {"providers", "add", "Added meanwhile", "added.example.org"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("is open in the Quorvane program"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("close the program and try again"), std::string::npos) << r.err;
  r = cli(session, {"providers"});
  EXPECT_EQ(r.exitStatus, 0) << "listing is allowed meanwhile: " << r.err;
  EXPECT_NE(r.out.find("1. Mine (host.example)"), std::string::npos) << r.out;
  ASSERT_TRUE(session.request("key " + main->id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  // Once the program has ended, the same change goes through and stays.
  r = cli(session, {"providers", "add", "Added meanwhile", "added.example.org"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(readFile(session.home() / "data.xml").find("name=\"Added meanwhile\""), std::string::npos);
  EXPECT_NE(readFile(session.home() / "data.xml").find("name=\"Mine\""), std::string::npos);
}

TEST(GuiCatalogueFiles, ASettingsFileThatIsAFifoNeitherHoldsTheUpdateNorTheMainPage) {
  GuiSession session;
  writeFile(session.home() / "data.xml", kCatalogue);
  const auto settings = session.folder() / "config" / "quorvane" / "settings.ini";
  std::filesystem::create_directories(settings.parent_path());
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  // The update (with no server set) ends at once, and the providers are listed.
  EXPECT_TRUE(session.waitUntil(
      [&] {
        const auto answer = session.request("state " + main->id);
        return answer && !answer->empty() && (*answer)[0] == "2";
      },
      10000))
      << "the update page stayed";
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_TRUE(session.waitUntil(
      [&] { return session.eval(main->id, "document.body.innerText.indexOf('Mine') >= 0") == "true"; }));
  ASSERT_TRUE(session.request("key " + main->id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(settings)) << "left as it was";
}

}  // namespace
}  // namespace qv::test
