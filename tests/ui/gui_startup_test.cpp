// Start-up and shutdown of the real program: the saved report of the command line, its
// failure message, and the catalogue written at the end of a run that had none.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "catalogue/catalogue_file.h"
#include "engine/job_record.h"
#include "file_text.h"
#include "gui_session.h"
#include "provider_xml.h"
#include "reports/report_renderer.h"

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
  EXPECT_TRUE(session.waitUntil(
      [&] { return session.eval(view->id, "document.body.innerText.split('Quorvane Report for').length") == "3"; }));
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

// What `quorvane-cli stream --report` writes opens like any other report.
TEST(GuiStartup, AStreamReportOpensLikeAnyOther) {
  engine::TestJob job;
  job.displayName = "media.test";
  job.ipText = "192.0.2.9";
  job.streamCheck = true;
  job.streamRequest.url = "https://media.test/live/master.m3u8";
  job.streamRequest.withStages = false;
  job.streamStatus = engine::RES_OK;
  job.stream.protocol = "HLS";
  job.stream.outcome = stream::StreamOutcome::Answered;
  job.stream.answer = "2 variants, 1 playable";
  for (auto [bandwidth, rate, plays] : {std::tuple{8800000, 5000000, false}, std::tuple{2200000, 5000000, true}}) {
    stream::VariantResult v;
    v.bandwidth = bandwidth;
    v.rate = rate;
    v.measured = true;
    v.playable = plays;
    v.width = 1280;
    v.height = 720;
    v.segments = 3;
    job.stream.variants.push_back(v);
  }
  const std::string html = reports::renderReport(job);
  ASSERT_FALSE(html.empty());
  GuiSession session;
  writeFile(session.home() / "data.xml", kCatalogue);
  const auto report = session.folder() / "stream.qvr";
  writeFile(report, html);
  ASSERT_TRUE(session.start({report.string()}));
  auto view = session.waitForWindow([](const GuiWindow& w) { return w.visible; });
  ASSERT_TRUE(view);
  EXPECT_EQ(view->title, "Quorvane - Report View");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body.innerText.indexOf('Stream check: succeeded') >= 0") == "true";
  }));
  EXPECT_EQ(
      session.eval(view->id,
                   "document.body.innerText.indexOf('Congratulations, you are ready to stream with media.test!') >= 0"),
      "true");
  EXPECT_EQ(session.eval(view->id, "document.body.innerText.indexOf('2200000 bit/s') >= 0"), "true");
  EXPECT_EQ(session.eval(view->id, "document.body.innerText.indexOf('Ports probing') < 0"), "true")
      << "the stream's check stands in the place of the ports";
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(session.request("screenshot " + view->id + " " + QV_SCREENSHOT_DIR + "/stream_report_view.png"));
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

// A port on loopback: listening (the handshake is made, and then nothing is said, as by an
// update server that does not answer), or closed (the connection is refused at once).
struct LoopbackPort {
  explicit LoopbackPort(bool listening) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    if (listening) {
      listen(fd, 4);
    } else {
      close(fd);
      fd = -1;
    }
  }
  ~LoopbackPort() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  int port = 0;
};

void useUpdateServer(GuiSession& session, int port) {
  std::filesystem::create_directories(session.folder() / "config" / "quorvane");
  std::ofstream(session.folder() / "config" / "quorvane" / "settings.ini")
      << "[Quorvane]\nupdateServer=127.0.0.1:" << port << "\nupdateAccount=anonymous\n";
  std::filesystem::create_directories(session.home());
  std::ofstream(session.home() / "data.xml") << kCatalogue;
}

bool tableShown(GuiSession& session, const std::string& id) {
  return session.eval(id, "!!document.getElementById('ProvsTable')") == "true";
}

// An update server that does not answer: the updating page offers Skip, and Skip ends the
// update at once, with the catalogue as it was and no word of a failure.
TEST(GuiStartup, SkipEndsAnUpdateThatDoesNotAnswer) {
  LoopbackPort silent(true);
  ASSERT_GT(silent.port, 0);
  GuiSession session;
  useUpdateServer(session, silent.port);
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  ASSERT_TRUE(
      session.waitUntil([&] { return session.eval(main->id, "!!document.getElementById('skip_update')") == "true"; }));
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(session.request("screenshot " + main->id + " " + QV_SCREENSHOT_DIR + "/main_page_updating.png"));
  EXPECT_EQ(session.eval(main->id, "document.getElementById('skip_update').textContent"), "Skip");
  std::istringstream where(session.eval(main->id,
                                        "(function () { var r = document.getElementById('skip_update')"
                                        ".getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' +"
                                        " Math.round(r.top + r.height / 2); })()"));
  int x = -1, y = -1;
  where >> x >> y;
  ASSERT_GE(x, 0);
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      session.pointer({"mousemove", std::to_string(main->x + 6 + x), std::to_string(main->y + 66 + y), "click", "1"}));
  ASSERT_TRUE(session.waitUntil([&] { return tableShown(session, main->id); }, 15000));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
  EXPECT_LT(took.count(), 5000) << "the update's clock would have ended it after 20 seconds";
  const auto journal = session.journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "update skipped"), journal.end());
  EXPECT_EQ(session.eval(main->id, "document.body.innerText.indexOf('Mine') >= 0"), "true");
  EXPECT_EQ(session.eval(main->id, "'[' + document.getElementById('update_note').textContent + ']'"), "[]");
}

// An update that fails is told in one quiet line under the main page, not in a message box.
TEST(GuiStartup, AFailedUpdateIsToldInAQuietLine) {
  LoopbackPort closed(false);
  ASSERT_GT(closed.port, 0);
  GuiSession session;
  useUpdateServer(session, closed.port);
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  ASSERT_TRUE(session.waitUntil([&] { return tableShown(session, main->id); }, 25000));
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.eval(main->id, "document.getElementById('update_note').textContent") != ""; }));
  EXPECT_EQ(session.eval(main->id, "document.getElementById('update_note').textContent"),
            "The providers list was not updated: the update server could not be reached or did not answer in time.");
  for (const auto& w : session.windows()) EXPECT_NE(w.kind, "message") << w.extra;
  EXPECT_TRUE(session.request("screenshot " + main->id + " " + QV_SCREENSHOT_DIR + "/main_page_update_failed.png"));
}

}  // namespace
}  // namespace qv::test
