// Start-up and shutdown of the real program: the saved report of the command line, its
// failure message, and the catalogue written at the end of a run that had none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "provider_xml.h"
#include "catalogue/catalogue_file.h"
#include "engine/job_record.h"
#include "gui_session.h"
#include "reports/report_renderer.h"
#include "file_text.h"

namespace qv::test {
namespace {

const std::string kCatalogue = catalogueXml({{"Mine", "host.example", 1, 17, true}}, 512);

std::string sampleReport() {
  engine::TestJob job;
  job.displayName = "Example \"relay\" <one>";
  job.ipText = "192.0.2.7";
  job.pingStatus = engine::RES_OK;
  job.echoTimes = {12, 15, 11, 14};
  job.traceStatus = engine::RES_OK;
  job.beginHop(1);
  job.setHop(1, 3, "192.0.2.1");
  job.bandwidthStatus = engine::RES_OK;
  job.measuredBandwidth = 900;
  job.requiredBandwidth = 128;
  job.checks = 1;
  job.portsStatus = engine::RES_OK;
  return reports::renderReport(job);
}

TEST(GuiStartup, AReportFileOnTheCommandLineShowsOnlyTheReportWindow) {
  GuiSession session;
  writeFile(session.home() / "data.xml", kCatalogue);
  const auto report = session.folder() / "saved.qvr";
  const std::string html = sampleReport();
  ASSERT_FALSE(html.empty());
  writeFile(report, html + html);
  ASSERT_TRUE(session.start({report.string()}));
  auto view = session.waitForWindow([](const GuiWindow& w) { return w.visible; });
  ASSERT_TRUE(view);
  EXPECT_EQ(view->kind, "html");
  EXPECT_EQ(view->title, "Quorvane - Report View");
  EXPECT_EQ(view->width, 655);
  EXPECT_EQ(view->height, 592);
  EXPECT_EQ(session.windows().size(), 1u);
  // The text was written into the blank page, whose address lets its images load.
  EXPECT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body.innerText.split('Quorvane Report for').length") == "3";
  }));
  EXPECT_EQ(session.eval(view->id, "document.body.innerText.indexOf('Example \"relay\" <one>') >= 0"), "true");
  EXPECT_EQ(session.eval(view->id, "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)"), "true");
  EXPECT_EQ(session.eval(view->id, "document.scrollingElement.scrollHeight > innerHeight"), "true");
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(session.request("screenshot " + view->id + " " + QV_SCREENSHOT_DIR + "/report_view.png"));

  // Its close button ends the program, and the catalogue was never touched.
  const int closeX = view->x + view->width - 27 + 8, closeY = view->y + 13;
  session.pointer({"mousemove", std::to_string(closeX), std::to_string(closeY), "mousedown", "1"});
  session.pointer({"mouseup", "1"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(readFile(session.home() / "data.xml"), kCatalogue);
}

TEST(GuiStartup, AnEmptyOrMissingReportFileGivesTheMessage) {
  for (const char* name : {"empty.qvr", "missing.qvr"}) {
    SCOPED_TRACE(name);
    GuiSession session;
    writeFile(session.home() / "data.xml", kCatalogue);
    const auto report = session.folder() / name;
    if (std::string(name) == "empty.qvr") writeFile(report, "");
    ASSERT_TRUE(session.start({report.string()}));
    auto box = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Quorvane");
    EXPECT_EQ(box->extra, "Failed to load saved report.");
    EXPECT_EQ(session.windows().size(), 1u);
    ASSERT_TRUE(session.request("respond " + box->id + " 1"));
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(readFile(session.home() / "data.xml"), kCatalogue);
  }
}

TEST(GuiStartup, ARunWithNoCatalogueClosedAtOnceLeavesAnEmptyOneWithTheDefaultBandwidth) {
  GuiSession session;
  // The program alone in a folder of its own: no shipped catalogue beside it to start from.
  const auto bin = session.folder() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(QV_GUI_PATH, bin / "quorvane");
  ASSERT_TRUE(session.start({}, bin / "quorvane"));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  EXPECT_FALSE(std::filesystem::exists(session.home() / "data.xml"));
  // Escape ends the main window at once.
  ASSERT_TRUE(session.request("key " + main->id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  catalogue::CatalogueFile file;
  ASSERT_TRUE(file.open(session.home() / "data.xml")) << readFile(session.home() / "data.xml");
  EXPECT_EQ(file.bandwidth(), 128);
  catalogue::CatalogueEntry entry;
  EXPECT_FALSE(file.readFirst(entry));
}

}  // namespace
}  // namespace qv::test
