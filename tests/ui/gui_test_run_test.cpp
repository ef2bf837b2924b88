// Test runs in the desktop program, for real: the program under Xvfb inside a client namespace,
// the providers on a server namespace beside it. The progress page's rows and bars, cancels,
// the error dialog and its answers, the results page, the report view, saved reports, and
// closing the window while a host stays silent.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/provider_catalogue.h"
#include "gui_session.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "test_network.h"

namespace qv::test {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void screenshot(GuiSession& session, const std::string& windowId, const std::string& name) {
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(session.request("screenshot " + windowId + " " + QV_SCREENSHOT_DIR + "/" + name));
}

// A provider of the catalogue file, Flash MX only.
std::string provider(const std::string& name, const std::string& host, bool selected) {
  const char* self = selected ? "1" : "0";
  return "<provider name=\"" + name + "\" ip=\"" + host +
         "\" flash=\"1\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"0\" "
         "chk_winmedia=\"0\" chk_self=\"" + self + "\" editable=\"1\"/>";
}

std::string catalogueOf(const std::vector<std::string>& providers, int bandwidth = 64) {
  std::string text = "<root bandwidth=\"" + std::to_string(bandwidth) + "\">";
  for (const auto& p : providers) text += p;
  return text + "</root>";
}

// The program in a client namespace; a server namespace on one link with it answers at
// 10.93.0.2 to .5, with Flash MX's port (1935) and port 80 open at each. With `silent`, the
// server drops every ICMP message at .4 and .5: pings and the route go unanswered there.
class GuiTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_NAMESPACES();
    client_ = network_.addHost();
    server_ = network_.addHost();
    network_.link(client_, "10.93.0.1/24", server_, "10.93.0.2/24");
    network_.run(server_, "ip addr add 10.93.0.3/24 dev v0b && ip addr add 10.93.0.4/24 dev v0b && "
                          "ip addr add 10.93.0.5/24 dev v0b");
    network_.filter(server_, "input", "ip daddr { 10.93.0.4, 10.93.0.5 } ip protocol icmp drop");
    network_.setHosts(client_, "127.0.0.1 localhost\n");
    ASSERT_TRUE(network_.ok()) << network_.error();
    for (const char* address : {"10.93.0.2", "10.93.0.3", "10.93.0.4", "10.93.0.5"})
      for (std::uint16_t port : {80, 1935}) {
        listeners_.push_back(std::make_unique<NetnsListener>(server_, address, port));
        ASSERT_TRUE(listeners_.back()->ok()) << listeners_.back()->error();
      }
  }

  void startWith(const std::string& catalogue) {
    writeFile(session.home() / "data.xml", catalogue);
    session.setLauncher({"ip", "netns", "exec", client_});
    ASSERT_TRUE(session.start({}));
    auto found = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
    ASSERT_TRUE(found) << "the main window never showed";
    main = *found;
    ASSERT_TRUE(session.waitUntil([&] { return state() == 2; })) << "the update never ended";
  }

  int state() {
    auto answer = session.request("state " + main.id);
    return answer && !answer->empty() ? std::atoi((*answer)[0].c_str()) : -1;
  }

  std::string page() {
    for (const auto& w : session.windows())
      if (w.id == main.id) return w.extra;
    return {};
  }

  bool pageIs(const std::string& name, int timeoutMs = 30000) {
    return session.waitUntil(
        [&] { return page() == "quorvane://app/" + name && session.eval(main.id, "document.readyState") == "complete"; },
        timeoutMs);
  }

  std::string js(const std::string& script) { return session.eval(main.id, script); }

  // Starts the run as the start button does, and waits for it to begin.
  void startTests() {
    js("SendCommand('|StartTests,64|'); 0");
    ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"run begun"}).empty(); }));
  }

  std::vector<std::string> journalOf(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> lines;
    for (const auto& line : session.journal())
      for (const char* p : prefixes)
        if (line.starts_with(p)) lines.push_back(line);
    return lines;
  }

  std::vector<GuiWindow> visible(const std::string& kind) {
    std::vector<GuiWindow> found;
    for (const auto& w : session.windows())
      if (w.kind == kind && w.visible) found.push_back(w);
    return found;
  }

  std::optional<GuiWindow> errorDialog(int count = 1) {
    std::optional<GuiWindow> found;
    session.waitUntil(
        [&] {
          std::vector<GuiWindow> dialogs;
          for (const auto& w : visible("html"))
            if (w.title.starts_with("Quorvane: Error #") && w.extra == "quorvane://app/error.html") dialogs.push_back(w);
          if (dialogs.size() >= static_cast<std::size_t>(count)) found = dialogs.back();
          return found.has_value() && session.eval(found->id, "document.getElementById('errTitle').textContent") != "";
        },
        30000);
    return found;
  }

  std::optional<GuiWindow> reportView() {
    return session.waitForWindow([](const GuiWindow& w) { return w.title == "Quorvane - Report View" && w.visible; });
  }

  // The results page's rows: name, then the three cells as "word/style".
  std::string resultsText() {
    return js("Array.from(document.getElementById('TBResults').rows).map(r => [r.cells[0].textContent]"
              ".concat([1,2,3].map(i => r.cells[i].textContent + '/' + r.cells[i].firstChild.className)).join('|'))"
              ".join(';')");
  }

  // The guid of the progress page's row i, from the rows the program inserted.
  std::string guidOf(std::size_t i) {
    std::vector<std::string> guids;
    const std::regex insert("InsertProgress\\(\"[^\"]*\", ([0-9]+), [01]\\);");
    for (const auto& line : session.journal())
      for (auto it = std::sregex_iterator(line.begin(), line.end(), insert); it != std::sregex_iterator(); ++it)
        guids.push_back((*it)[1]);
    return i < guids.size() ? guids[i] : std::string("?");
  }

  // The percents that a bar was given, in order.
  std::vector<int> progressOf(const std::string& guid, int stage) {
    std::vector<int> percents;
    const std::string prefix = "run call SetProgress(" + guid + ", " + std::to_string(stage) + ", ";
    for (const auto& line : journalOf({prefix.c_str()})) percents.push_back(std::atoi(line.c_str() + prefix.size()));
    return percents;
  }

  // Clicks a page element with the real pointer (the small dialogs' frame is 6 by 29 pixels).
  void click(const GuiWindow& w, const std::string& elementId, int left = 6, int top = 29) {
    const std::string rect = "document.getElementById('" + elementId + "').getBoundingClientRect()";
    const int x = w.x + left + std::atoi(session.eval(w.id, "Math.round(" + rect + ".left + 5)").c_str());
    const int y = w.y + top + std::atoi(session.eval(w.id, "Math.round(" + rect + ".top + 5)").c_str());
    session.pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }

  // The windows, for a failure's message.
  std::string describe() {
    std::string text;
    for (const auto& w : session.windows())
      text += "\n" + w.id + " " + w.kind + " " + (w.visible ? "shown " : "hidden ") + std::to_string(w.width) + "x" +
              std::to_string(w.height) + " " + w.title + " " + w.extra;
    return text;
  }

  bool gone(const std::string& windowId) {
    return session.waitUntil([&] {
      for (const auto& w : session.windows())
        if (w.id == windowId && w.visible) return false;
      return true;
    });
  }

  TestNetwork network_;
  std::string client_, server_;
  std::vector<std::unique_ptr<NetnsListener>> listeners_;
  GuiSession session;
  GuiWindow main;
};

TEST_F(GuiTestRun, TwoProvidersRunToTheResultsPageAndEnterOpensTheReports) {
  startWith(catalogueOf({provider("First relay", "10.93.0.2", true), provider("Unticked", "10.93.0.9", false),
                         provider("Second relay", "10.93.0.3", true)}));
  startTests();
  // The rows in catalogue order, the second the catalogue's last entry; the buttons that wait
  // for the run's end.
  const std::string firstGuid = guidOf(0), secondGuid = guidOf(1);
  EXPECT_EQ(journalOf({"run call InsertProgress("}),
            std::vector<std::string>{"run call InsertProgress(\"First relay\", " + firstGuid +
                                     ", 0);InsertProgress(\"Second relay\", " + secondGuid +
                                     ", 1);EnableTestParams(false);EnableViewResults(false);"});

  // The bars move and take their colours; the title names each provider while it is tested.
  ASSERT_TRUE(pageIs("results.html")) << "the run never ended, or its results did not replace the progress page";
  for (const std::string& guid : {firstGuid, secondGuid}) {
    SCOPED_TRACE(guid);
    for (int stage = 1; stage <= 3; ++stage) {
      const std::vector<int> percents = progressOf(guid, stage);
      ASSERT_FALSE(percents.empty()) << "bar " << stage << " never moved";
      EXPECT_EQ(percents.back(), 100);
      EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
      EXPECT_EQ(journalOf({("run call SetSucceeded(" + guid + ", " + std::to_string(stage) + ");").c_str()}).size(), 1u);
    }
    const std::vector<int> bandwidth = progressOf(guid, 2);
    EXPECT_TRUE(std::any_of(bandwidth.begin(), bandwidth.end(), [](int p) { return p > 0 && p < 100; }))
        << "the bandwidth bar went straight to its end";
    EXPECT_TRUE(journalOf({"run call SetFailed", "run call SetCancelled"}).empty());
  }
  EXPECT_EQ(journalOf({"run call SetTestingTitle("}),
            (std::vector<std::string>{"run call SetTestingTitle(\"Tests running for First relay\");",
                                      "run call SetTestingTitle(\"Tests running for Second relay\");"}));

  EXPECT_EQ(state(), 4);
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "2"; }));
  const std::string rows = resultsText();
  EXPECT_TRUE(std::regex_match(rows, std::regex("First relay\\|OK/textGreen\\|[0-9]+/textGreen\\|OK/textGreen;"
                                                "Second relay\\|OK/textGreen\\|[0-9]+/textGreen\\|OK/textGreen")))
      << rows;
  screenshot(session, main.id, "results_page.png");

  // Enter opens the reports of the run, both of them, in order.
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  auto view = reportView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil([&] { return session.eval(view->id, "document.body && document.body.innerText.indexOf('Second relay') >= 0") == "true"; }));
  const std::string text = session.eval(view->id, "document.body.innerText");
  EXPECT_LT(text.find("Quorvane Report for \"First relay\""), text.find("Quorvane Report for \"Second relay\"")) << text;
  screenshot(session, view->id, "report_view.png");
}

TEST_F(GuiTestRun, AFailingStageAsksAndRestartSkipAndContinueEachHaveTheirEffect) {
  startWith(catalogueOf({provider("First relay", "10.93.0.2", true), provider("Silent relay", "10.93.0.4", true),
                         provider("Quiet relay", "10.93.0.5", true)}));
  startTests();
  const std::string first = guidOf(0), silent = guidOf(1), quiet = guidOf(2);

  // The silent host answers no echo request: the question, with the catalogue's texts.
  auto dialog = errorDialog();
  ASSERT_TRUE(dialog) << ::testing::PrintToString(session.journal()) << describe();
  EXPECT_EQ(dialog->title, "Quorvane: Error #25");
  EXPECT_EQ(dialog->width, 465);
  EXPECT_EQ(dialog->height, 500);
  const auto text = [&](const std::string& id) {
    return session.eval(dialog->id, "document.getElementById('" + id + "').textContent");
  };
  EXPECT_EQ(text("errTitle"), "Quorvane has encountered an error number 25:");
  EXPECT_EQ(text("errShort"), "The server did not answer the echo requests.");
  EXPECT_EQ(text("solsPrompt"), "What you can do:");
  EXPECT_EQ(session.eval(dialog->id, "document.querySelectorAll('#solution .sol').length"), "3");
  EXPECT_NE(text("btnsHelp").find("Restart"), std::string::npos) << "the help for errors with solutions, its markup applied";
  EXPECT_EQ(session.eval(dialog->id, "document.querySelectorAll('#btnsHelp b').length"), "3");
  // The first provider is done, its bars full and green; the page waits behind the dialog.
  EXPECT_EQ(js("[1,2,3].map(s => ['progrbeg_','progr_','progrend_'].map(p => document.getElementById(p + '" + first +
               "_' + s).src.replace(/.*\\//, '')).join(' ') + ' ' + document.getElementById('progr_" + first +
               "_' + s).getAttribute('width')).join(', ')"),
            "linebl_green.gif linegc_green.gif linebr_green.gif 120, linebl_green.gif linegc_green.gif "
            "linebr_green.gif 120, linebl_green.gif linegc_green.gif linebr_green.gif 120");
  EXPECT_EQ(js("document.getElementById('progr_" + silent + "_1').src.replace(/.*\\//, '')"), "linegc_red.gif");
  EXPECT_EQ(js("document.getElementById('cncl_" + first + "').src.replace(/.*\\//, '') + ' ' + "
               "document.getElementById('cncl_" + first + "').disabled"),
            "btn_cancel_dis.gif true");

  // A solution's detail and back, by the links.
  click(*dialog, "more_2");
  EXPECT_TRUE(session.waitUntil([&] { return text("solution").starts_with("Make sure that your own firewall"); }))
      << text("solution");
  EXPECT_NE(text("solution").find("Return to the solutions list..."), std::string::npos);
  screenshot(session, dialog->id, "error_dialog_detail.png");
  click(*dialog, "back");
  EXPECT_TRUE(session.waitUntil([&] { return session.eval(dialog->id, "document.querySelectorAll('#solution .sol').length") == "3"; }));
  screenshot(session, dialog->id, "error_dialog.png");

  // A second question while this one is open gets a dialog of its own over it, and its own
  // answer: code 42 is not in the catalogue, so code 0's texts come under 42's number.
  ASSERT_TRUE(session.request("ask-error 42"));
  auto second = errorDialog(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->title, "Quorvane: Error #42");
  EXPECT_EQ(session.eval(second->id, "document.getElementById('errTitle').textContent"),
            "Quorvane has encountered an error number 42:");
  EXPECT_EQ(session.eval(second->id, "document.getElementById('errShort').textContent"), "The test failed.");
  ASSERT_TRUE(session.request("key " + second->id + " Return"));
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"asked 42 got 127"}).empty(); }));
  EXPECT_TRUE(gone(second->id));
  EXPECT_EQ(visible("html").size(), 1u) << "the first question stays";

  // Restart: the echo test runs again, its bar from the start, and asks again.
  const std::size_t before = progressOf(silent, 1).size();
  click(*dialog, "btn_restart");
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"error dialog 25"}).size() == 2; }, 30000));
  EXPECT_EQ(journalOf({"error answer 25 "}).front(), "error answer 25 125");
  const std::vector<int> again = progressOf(silent, 1);
  ASSERT_GT(again.size(), before);
  EXPECT_EQ(again[before], 0) << "the restarted bar begins again";
  dialog = errorDialog();
  ASSERT_TRUE(dialog);

  // Continue: the route and bandwidth tests are left out, the ports are probed.
  click(*dialog, "btn_continue");
  // Skip: the third provider ends at its first question.
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"error dialog 25"}).size() == 3; }, 30000));
  dialog = errorDialog();
  ASSERT_TRUE(dialog);
  click(*dialog, "btn_skipprov");
  EXPECT_EQ(journalOf({"error answer 25 "}),
            (std::vector<std::string>{"error answer 25 125", "error answer 25 127", "error answer 25 126"}));

  ASSERT_TRUE(pageIs("results.html"));
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "3"; }));
  const std::string rows = resultsText();
  EXPECT_TRUE(std::regex_match(rows, std::regex("First relay\\|OK/textGreen\\|[0-9]+/textGreen\\|OK/textGreen;"
                                                "Silent relay\\|Failed/textRed\\|Not performed/textResOrange\\|OK/textGreen;"
                                                "Quiet relay\\|Failed/textRed\\|Not performed/textResOrange\\|"
                                                "Not performed/textResOrange")))
      << rows;
  EXPECT_TRUE(progressOf(quiet, 3).empty()) << "a skipped provider's ports are never probed";
}

}  // namespace
}  // namespace qv::test
