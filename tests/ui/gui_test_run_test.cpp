// Test runs in the desktop program, for real: the program under Xvfb inside a client namespace,
// the providers on a server namespace beside it. The progress page's rows and bars, cancels,
// the error dialog and its answers, the results page, the report view, saved reports, and
// closing the window while a host stays silent.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/provider_catalogue.h"
#include "engine/job_record.h"
#include "file_text.h"
#include "gui_driver.h"
#include "gui_session.h"
#include "loopback_trap.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "provider_xml.h"
#include "reports/report_renderer.h"
#include "test_network.h"

namespace qv::test {
namespace {

void screenshot(GuiSession& session, const std::string& windowId, const std::string& name) {
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  usleep(400 * 1000);  // the engine paints what the page has just changed a frame or two later
  EXPECT_TRUE(session.request("screenshot " + windowId + " " + QV_SCREENSHOT_DIR + "/" + name));
}

// A provider of the catalogue file, Flash MX only.
ProviderXml provider(const std::string& name, const std::string& host, bool selected) {
  return {name, host, 1, selected ? 17u : 1u, true};
}

std::string catalogueOf(const std::vector<ProviderXml>& providers, int bandwidth = 64) {
  return catalogueXml(providers, bandwidth);
}

// The program in a client namespace; a server namespace on one link with it answers at
// 10.93.0.2 to .6, with Flash MX's port (1935) and port 80 open at each. The server drops every
// ICMP message to .4 and .5: pings and the route go unanswered there. The client's hosts file
// names .2, .3 and .6 multi.test.
// The hosts of a run, made before the program and ended after it (a base listed before the driver).
struct RunHosts {
  TestNetwork network_;
  std::string client_, server_;
  std::vector<std::unique_ptr<NetnsListener>> listeners_;
};

class GuiTestRun : protected RunHosts, public GuiDriver {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_NAMESPACES();
    client_ = network_.addHost();
    server_ = network_.addHost();
    network_.link(client_, "10.93.0.1/24 fd93::1/64", server_, "10.93.0.2/24 fd93::2/64");
    network_.run(server_, "ip addr add 10.93.0.3/24 dev v0b && ip addr add 10.93.0.4/24 dev v0b && "
                          "ip addr add 10.93.0.5/24 dev v0b && ip addr add 10.93.0.6/24 dev v0b");
    network_.filter(server_, "input", "ip daddr { 10.93.0.4, 10.93.0.5 } ip protocol icmp drop");
    network_.setHosts(client_, "127.0.0.1 localhost\n10.93.0.2 multi.test\n10.93.0.3 multi.test\n10.93.0.6 multi.test\n"
                               "10.93.0.2 dual.test\nfd93:0::2 dual.test\n");
    ASSERT_TRUE(network_.ok()) << network_.error();
    for (const char* address : {"10.93.0.2", "10.93.0.3", "10.93.0.4", "10.93.0.5", "10.93.0.6", "fd93::2"})
      for (std::uint16_t port : {80, 1935}) {
        listeners_.push_back(std::make_unique<NetnsListener>(server_, address, port));
        ASSERT_TRUE(listeners_.back()->ok()) << listeners_.back()->error();
      }
  }

  // The program runs in the client's namespace.
  void startWith(const std::string& catalogue) {
    session.setLauncher({"ip", "netns", "exec", client_});
    GuiDriver::startWith(catalogue);
  }

  // A run's pages may take longer to come than the others.
  bool pageIs(const std::string& name) { return GuiDriver::pageIs(name, 30000); }

  std::string js(const std::string& script) { return session.eval(main.id, script); }

  // Starts the run as the start button does, and waits for it to begin.
  void startTests() {
    js("SendCommand('|StartTests,64|'); 0");
    ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"run begun"}).empty(); }));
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
            if (w.title.starts_with("Quorvane: Error #") && w.extra == "quorvane://app/error.html")
              dialogs.push_back(w);
          if (dialogs.size() >= static_cast<std::size_t>(count)) found = dialogs.back();
          return found.has_value() && session.eval(found->id, "document.getElementById('errTitle').textContent") != "";
        },
        30000);
    return found;
  }

  std::optional<GuiWindow> reportView(int timeoutMs = 15000) {
    return session.waitForWindow([](const GuiWindow& w) { return w.title == "Quorvane - Report View" && w.visible; },
                                 timeoutMs);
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
      EXPECT_EQ(journalOf({("run call SetSucceeded(" + guid + ", " + std::to_string(stage) + ");").c_str()}).size(),
                1u);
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
  EXPECT_TRUE(std::regex_match(
      rows, std::regex("First relay\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
                       "Second relay\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen")))
      << rows;
  // A path faster than the series resolves shows its bound as "≥ N kbit/s", and says so in words.
  const std::string cell = js("document.getElementById('TBResults').rows[0].cells[2].textContent");
  if (cell.rfind("\u2265 ", 0) == 0) {
    EXPECT_EQ(js("document.getElementById('TBResults').rows[0].cells[2].title"), "at least " + cell.substr(4));
  }
  screenshot(session, main.id, "results_page.png");

  // Enter opens the reports of the run, both of them, in order.
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  auto view = reportView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body && document.body.innerText.indexOf('Second relay') >= 0") == "true";
  }));
  const std::string text = session.eval(view->id, "document.body.innerText");
  EXPECT_LT(text.find("Quorvane Report for \"First relay\""), text.find("Quorvane Report for \"Second relay\""))
      << text;
  screenshot(session, view->id, "report_view_of_a_run.png");
}

TEST_F(GuiTestRun, EveryFurtherAddressOfASingleHostGetsItsRowItsResultsAndItsReport) {
  startWith(catalogueOf({provider("Relay", "10.93.0.2", false)}));
  js("SendCommand('|StartTestExclusive,multi.test,multi.test,\"\",17,17,64|'); 0");
  ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"run begun"}).empty(); }));
  ASSERT_TRUE(pageIs("results.html"));
  std::vector<std::string> inserted;
  const std::regex insert("InsertProgress\\(\"([^\"]*)\", [0-9]+, ([01])(, \"[^\"]*\")?\\);");
  for (const auto& line : journalOf({"run call InsertProgress"}))
    for (auto it = std::sregex_iterator(line.begin(), line.end(), insert); it != std::sregex_iterator(); ++it)
      inserted.push_back((*it)[1].str() + " " + (*it)[2].str() + (*it)[3].str());
  EXPECT_EQ(inserted, (std::vector<std::string>{"multi.test 1", "multi.test [IP 2] 1, \"10.93.0.3\"",
                                                "multi.test [IP 3] 1, \"10.93.0.6\""}));
  // The rows of the further addresses show their addresses under their names, there and on the
  // results page.
  const auto addressLines = [&] {
    return js("Array.from(document.querySelectorAll('td.name')).map(c => { var a = c.querySelector('.row-address');"
              " return a ? a.textContent : '-'; }).join(' ')");
  };
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "3"; }));
  EXPECT_EQ(addressLines(), "- 10.93.0.3 10.93.0.6");
  screenshot(session, main.id, "results_page_further_addresses.png");
  const std::string rows = resultsText();
  EXPECT_TRUE(std::regex_match(
      rows,
      std::regex(
          "multi\\.test\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
          "multi\\.test \\[IP 2\\]10\\.93\\.0\\.3\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
          "multi\\.test \\[IP 3\\]10\\.93\\.0\\.6\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen")))
      << rows;
  // A row's details button shows that address's report alone.
  const std::string third = js("document.getElementById('TBResults').rows[2].getAttribute('data-guid')");
  click(main, "details_" + third, 6, 66);
  auto view = reportView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body && document.body.innerText.indexOf('IP address') >= 0") == "true";
  }));
  const std::string text = session.eval(view->id, "document.body.innerText");
  EXPECT_NE(text.find("Quorvane Report for \"multi.test [IP 3]\""), std::string::npos) << text;
  EXPECT_NE(text.find("IP address: 10.93.0.6"), std::string::npos) << text;
  EXPECT_EQ(text.find("IP address: 10.93.0.2"), std::string::npos) << "one report only";
  ASSERT_TRUE(session.request("key " + view->id + " Escape"));
  EXPECT_TRUE(gone(view->id));
  // The further addresses' entries are not kept in the catalogue.
  ASSERT_TRUE(session.request("close " + main.id));
  ASSERT_TRUE(session.waitForExit());
  const std::string file = readFile(session.home() / "data.xml");
  EXPECT_EQ(file.find("multi.test"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Relay\""), std::string::npos) << file;
}

// A dual-stack host: its IPv6 address is a further address of its own, tested over IPv6, with its
// compressed form under its rows' names and in its report.
TEST_F(GuiTestRun, TheIpv6AddressOfADualStackHostIsTestedAsAFurtherAddress) {
  // The system's address selection rules decide the order: here IPv4 first, so that the IPv6
  // address is the further one ("ip netns exec" lays this file over /etc/gai.conf).
  std::ofstream("/etc/netns/" + client_ + "/gai.conf") << "precedence ::ffff:0:0/96 100\n";
  startWith(catalogueOf({provider("Relay", "10.93.0.2", false)}));
  js("SendCommand('|StartTestExclusive,dual.test,dual.test,\"\",17,17,64|'); 0");
  ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"run begun"}).empty(); }));
  ASSERT_TRUE(pageIs("results.html"));
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "2"; }));
  const std::string rows = resultsText();
  EXPECT_TRUE(
      std::regex_match(rows, std::regex("dual\\.test\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
                                        "dual\\.test \\[IP 2\\]fd93::2\\|OK/textGreen\\|"
                                        "(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen")))
      << rows;
  screenshot(session, main.id, "results_page_ipv6.png");
  // Each row's report names its own address, the IPv6 one compressed.
  std::string reports;
  for (int row = 0; row < 2; ++row) {
    const std::string guid = js("document.getElementById('TBResults').rows[" + std::to_string(row) +
                                "].getAttribute('data-guid')");
    click(main, "details_" + guid, 6, 66);
    auto view = reportView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(session.waitUntil([&] {
      return session.eval(view->id, "document.body && document.body.innerText.indexOf('IP address') >= 0") == "true";
    }));
    reports += session.eval(view->id, "document.body.innerText");
    if (row == 1) screenshot(session, view->id, "report_view_ipv6.png");
    ASSERT_TRUE(session.request("key " + view->id + " Escape"));
    EXPECT_TRUE(gone(view->id));
  }
  EXPECT_NE(reports.find("IP address: fd93::2"), std::string::npos) << reports;
  EXPECT_NE(reports.find("IP address: 10.93.0.2"), std::string::npos) << reports;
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
  // The page behind is hidden: the question names the provider and the address it is about.
  EXPECT_EQ(text("errSubject"), "Provider: Silent relay (10.93.0.4)");
  EXPECT_EQ(text("errShort"), "The server did not answer the echo requests.");
  EXPECT_EQ(text("solsPrompt"), "What you can do:");
  EXPECT_EQ(session.eval(dialog->id, "document.querySelectorAll('#solution .sol').length"), "3");
  EXPECT_NE(text("btnsHelp").find("Restart"), std::string::npos)
      << "the help for errors with solutions, its markup applied";
  EXPECT_EQ(session.eval(dialog->id, "document.querySelectorAll('#btnsHelp b').length"), "3");
  // The first provider is done, its bars full and green; the page waits behind the dialog.
  EXPECT_EQ(js("[1,2,3].map(s => ['progrbeg_','progr_','progrend_'].map(p => document.getElementById(p + '" + first +
               "_' + s).src.replace(/.*\\//, '')).join(' ') + ' ' + document.getElementById('progr_" + first +
               "_' + s).getAttribute('width')).join(', ')"),
            "linebl_green.gif linegc_green.gif linebr_green.gif 120, linebl_green.gif linegc_green.gif "
            "linebr_green.gif 120, linebl_green.gif linegc_green.gif linebr_green.gif 120");
  // A full bar fills its track, no grey left at its end: the track is as wide as its pieces.
  EXPECT_EQ(
      js("[1,2,3].map(s => { var b = document.getElementById('progr_" + first +
         "_' + s).parentNode;"
         " return b.clientWidth + '=' + Array.from(b.children).reduce((w, i) => w + i.offsetWidth, 0); }).join(' ')"),
      "126=126 126=126 126=126");
  EXPECT_EQ(js("document.getElementById('progr_" + silent + "_1').src.replace(/.*\\//, '')"), "linegc_red.gif");
  EXPECT_EQ(js("document.getElementById('cncl_" + first +
               "').src.replace(/.*\\//, '') + ' ' + "
               "document.getElementById('cncl_" +
               first + "').disabled"),
            "btn_cancel_dis.gif true");

  // A solution's detail and back, by the links.
  click(*dialog, "more_2");
  EXPECT_TRUE(session.waitUntil([&] { return text("solution").starts_with("Make sure that your own firewall"); }))
      << text("solution");
  EXPECT_NE(text("solution").find("Return to the solutions list..."), std::string::npos);
  screenshot(session, dialog->id, "error_dialog_detail.png");
  click(*dialog, "back");
  EXPECT_TRUE(session.waitUntil(
      [&] { return session.eval(dialog->id, "document.querySelectorAll('#solution .sol').length") == "3"; }));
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
  EXPECT_TRUE(
      std::regex_match(rows, std::regex("First relay\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
                                        "Silent relay\\|Failed/textRed\\|Not performed/textResOrange\\|OK/textGreen;"
                                        "Quiet relay\\|Failed/textRed\\|Not performed/textResOrange\\|"
                                        "Not performed/textResOrange")))
      << rows;
  EXPECT_TRUE(progressOf(quiet, 3).empty()) << "a skipped provider's ports are never probed";
}

TEST_F(GuiTestRun, CancellingOneProviderStopsOnlyItsTestAndAnUnstartedOneIsNeverRun) {
  startWith(catalogueOf({provider("Silent relay", "10.93.0.4", true), provider("Second relay", "10.93.0.2", true),
                         provider("Third relay", "10.93.0.3", true)}));
  startTests();
  const std::string silent = guidOf(0), second = guidOf(1), third = guidOf(2);
  ASSERT_TRUE(pageIs("progress.html"));
  // The third has not started: cancelled, it never runs.
  click(main, "cncl_" + third, 6, 66);
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({("call CancelTests int:" + third).c_str()}).empty(); }));
  EXPECT_EQ(js("document.getElementById('cncl_" + third +
               "').disabled + ' ' + "
               "document.getElementById('cncl_" +
               third + "').src.replace(/.*\\//, '')"),
            "true btn_cancel_dis.gif");
  // The first, silent one is cancelled once its bar has moved: the bar turns yellow.
  ASSERT_TRUE(session.waitUntil(
      [&] { return !journalOf({("run call SetProgress(" + silent + ", 1, 25);").c_str()}).empty(); }));
  click(main, "cncl_" + silent, 6, 66);
  EXPECT_TRUE(
      session.waitUntil([&] { return !journalOf({("run call SetCancelled(" + silent + ", 1);").c_str()}).empty(); }));

  ASSERT_TRUE(pageIs("results.html")) << "the run goes on with the second provider and ends";
  EXPECT_TRUE(journalOf({"error dialog"}).empty()) << "a cancelled test asks nothing";
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "3"; }));
  const std::string rows = resultsText();
  EXPECT_TRUE(std::regex_match(
      rows, std::regex("Silent relay\\|Cancelled/textResYellow\\|Not performed/textResOrange\\|"
                       "Not performed/textResOrange;"
                       "Second relay\\|OK/textGreen\\|(\u2265 )?[0-9]+ kbit/s/textGreen\\|OK/textGreen;"
                       "Third relay\\|Not performed/textResOrange\\|Not performed/textResOrange\\|"
                       "Not performed/textResOrange")))
      << rows;
  EXPECT_TRUE(progressOf(third, 1).empty()) << "the unstarted provider's bars stayed empty";
  EXPECT_EQ(journalOf({("run call EnableCancel(" + third + ", false);").c_str()}).size(), 1u)
      << "its turn came, and its row was closed";

  // A notification after the switch to the results page changes nothing.
  const std::size_t calls = journalOf({"run call"}).size();
  ASSERT_TRUE(session.request("post-main " + std::to_string(0x400 + 700) + " " +
                              std::to_string((2 << 16) | std::atoi(second.c_str())) + " 50"));
  ASSERT_TRUE(session.request("post-main " + std::to_string(0x400 + 702) + " 0 0"));
  js("SendCommand('|Marker|'); 0");
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"command Marker"}).empty(); }));
  EXPECT_EQ(journalOf({"run call"}).size(), calls);
  EXPECT_EQ(resultsText(), rows);
}

TEST_F(GuiTestRun, CancelAllEndsTheRunAndThePageOffersTheWayOn) {
  startWith(catalogueOf({provider("Silent relay", "10.93.0.4", true), provider("Second relay", "10.93.0.2", true),
                         provider("Third relay with a name far too long for its column", "10.93.0.3", true),
                         provider("Unticked", "10.93.0.5", false)}));
  startTests();
  const std::string silent = guidOf(0), second = guidOf(1), third = guidOf(2);
  ASSERT_TRUE(pageIs("progress.html"));
  EXPECT_EQ(js("Array.from(document.getElementById('TBProgress').rows).map(r => r.className).join(',')"),
            "row-first,row-middle,row-middle")
      << "the last selected provider is not the catalogue's last entry";
  const std::string cut = js("document.getElementById('TBProgress').rows[2].cells[0].textContent");
  EXPECT_TRUE(cut.ends_with("..") && cut.size() < 40) << cut;
  EXPECT_TRUE(
      std::string("Third relay with a name far too long for its column").starts_with(cut.substr(0, cut.size() - 2)));
  EXPECT_EQ(js("SizeSpan.textContent = '" + cut + "'; SizeSpan.offsetWidth <= 135"), "true");

  ASSERT_TRUE(session.waitUntil(
      [&] { return !journalOf({("run call SetProgress(" + silent + ", 1, 25);").c_str()}).empty(); }));
  ASSERT_TRUE(session.waitUntil(
      [&] { return js("document.getElementById('progr_" + silent + "_1').getAttribute('width')") == "30"; }));
  screenshot(session, main.id, "progress_page.png");
  // Enter shows the results only once they may be viewed.
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  js("SendCommand('|EnterSeen|'); 0");
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"command EnterSeen"}).empty(); }));
  EXPECT_TRUE(journalOf({"call OnViewResults"}).empty());
  click(main, "btn_cancel_all", 6, 66);
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"call OnCancelAllTests"}).size() == 1; }));
  EXPECT_EQ(js("document.getElementById('PageTitle').textContent"), "Tests cancelled");
  // The running test is cancelled, the others are ended unstarted with their buttons closed,
  // and the way on is open: test parameters and results, no second cancel-all.
  EXPECT_TRUE(session.waitUntil([&] {
    return js("['btn_param','btn_result','btn_cancel_all'].map(id => document.getElementById(id).disabled).join(' "
              "')") == "false false true";
  }));
  EXPECT_TRUE(
      session.waitUntil([&] { return !journalOf({("run call SetCancelled(" + silent + ", 1);").c_str()}).empty(); }));
  EXPECT_EQ(js("document.getElementById('progr_" + silent + "_1').src.replace(/.*\\//, '')"), "linegc_yellow.gif");
  for (const std::string& guid : {second, third})
    EXPECT_EQ(js("document.getElementById('cncl_" + guid + "').src.replace(/.*\\//, '')"), "btn_cancel_dis.gif");
  // The page stays: the coordinator ended without the run's end. Its load command once more
  // begins no second run.
  js("SendCommand('|FillTestsTable|'); SendCommand('|Marker|'); 0");
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"command Marker"}).empty(); }));
  usleep(1500 * 1000);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(page(), "quorvane://app/progress.html");
  EXPECT_TRUE(progressOf(second, 1).empty() && progressOf(third, 1).empty());
  screenshot(session, main.id, "progress_page_cancelled.png");

  // The page's own rules, on the page as it is now.
  EXPECT_EQ(js("SetProgress(" + second + ", 2, 150); [document.getElementById('progr_" + second +
               "_2').getAttribute('width'), document.getElementById('progrend_" + second +
               "_2').src.replace(/.*\\//, '')].join(' ')"),
            "120 linebr_orange.gif");
  EXPECT_EQ(js("SetProgress(" + second + ", 2, -5); [document.getElementById('progr_" + second +
               "_2').getAttribute('width'), document.getElementById('progr_" + second +
               "_2').src.replace(/.*\\//, ''), document.getElementById('progrend_" + second +
               "_2').src.replace(/.*\\//, '')].join(' ')"),
            "0 linegc.gif linebr.gif");
  EXPECT_EQ(
      js("SetFailed(" + third + ", 3); document.getElementById('progr_" + third + "_3').src.replace(/.*\\//, '')"),
      "linegc.gif")
      << "a bar that never moved stays grey";
  EXPECT_EQ(js("SetTestingTitle('" + std::string(60, 'T') + "'); document.getElementById('PageTitle').textContent"),
            std::string(40, 'T') + "..");
  // Cut by characters, never inside a surrogate pair: 40 emoji are a whole title, and a name of
  // emoji cut to its column ends in a whole one.
  const std::string loneSurrogate = "/[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]/";
  EXPECT_EQ(js("SetTestingTitle('\\u{1F600}'.repeat(40)); var t = document.getElementById('PageTitle').textContent; "
               "[Array.from(t).length, " +
               loneSurrogate + ".test(t)].join(' ')"),
            "40 false")
      << "a title of 40 characters is shown whole";
  EXPECT_EQ(
      js("SetTestingTitle('a' + '\\u{1F600}'.repeat(40)); var t = document.getElementById('PageTitle').textContent; "
         "[Array.from(t).length, t.endsWith('\\u{1F600}..'), " +
         loneSurrogate + ".test(t)].join(' ')"),
      "42 true false");
  EXPECT_EQ(js("var c = CutName('\\u{1F600}'.repeat(60), 135); [c.endsWith('..'), " + loneSurrogate +
               ".test(c), c.length < 120].join(' ')"),
            "true false true");

  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  ASSERT_TRUE(pageIs("results.html"));
  EXPECT_EQ(journalOf({"call OnViewResults"}).size(), 1u);
  EXPECT_EQ(journalOf({"run begun"}).size(), 1u);
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "3"; }));
  js("SendCommand('|DisplayGeneralResults|'); SendCommand('|Marker2|'); 0");
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"command Marker2"}).empty(); }));
  const std::string rows = resultsText();
  EXPECT_TRUE(std::regex_match(
      rows, std::regex("Silent relay\\|Cancelled/textResYellow\\|Not performed/textResOrange\\|"
                       "Not performed/textResOrange;"
                       "Second relay\\|Not performed/textResOrange\\|Not performed/textResOrange\\|"
                       "Not performed/textResOrange;"
                       "Third relay.*\\.\\.\\|Not performed/textResOrange\\|Not performed/textResOrange\\|"
                       "Not performed/textResOrange")))
      << rows;
  // The results page's rules: the measured bandwidth red below the required one.
  js("AddResultsRow('Low', 90, 1, 1, 100, 128, 1); AddResultsRow('Enough', 91, 1, 1, 128, 128, 3); 0");
  EXPECT_EQ(
      js("[90, 91].map(g => document.querySelector('tr[data-guid=\"' + g + '\"]')).map(r => "
         "r.cells[2].textContent + '/' + r.cells[2].firstChild.className + ' ' + r.cells[3].textContent).join(', ')"),
      "100 kbit/s/textRed OK, 128 kbit/s/textGreen Cancelled");
  EXPECT_EQ(js("document.getElementById('TBResults').rows.length"), "5") << "the rows came once";
  EXPECT_EQ(js("SizeSpan.textContent = document.getElementById('TBResults').rows[2].cells[0].textContent; "
               "[SizeSpan.offsetWidth <= 155, SizeSpan.textContent.length > " +
               std::to_string(cut.size()) + "].join(' ')"),
            "true true")
      << "cut at 155 pixels, later than at 135";
}

TEST_F(GuiTestRun, TheReportsOfARunAreSavedAndOpenedAgainInTheirOrder) {
  startWith(catalogueOf({provider("First relay", "10.93.0.2", true), provider("Second relay", "10.93.0.3", true),
                         provider("Third relay", "10.93.0.6", true)}));
  const auto saved = session.home() / "Saved Reports";
  std::filesystem::create_directories(saved);
  startTests();
  ASSERT_TRUE(pageIs("results.html"));
  ASSERT_TRUE(session.waitUntil([&] { return js("document.getElementById('TBResults').rows.length") == "3"; }));

  // A file dialog once it shows its folder (it reads it after it has appeared).
  const auto fileDialog = [&](const std::string& action) {
    return session.waitForWindow(
        [&](const GuiWindow& w) { return w.kind == "file" && w.visible && w.extra == action + saved.string(); });
  };
  // A bare name gets the extension; the dialog starts in the data folder's "Saved Reports".
  click(main, "btn_saverep", 6, 66);
  auto chooser = fileDialog("save ");
  ASSERT_TRUE(chooser) << describe();
  EXPECT_EQ(chooser->extra, "save " + saved.string());
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "three").string()));
  ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"report saved"}).empty(); })) << describe();
  EXPECT_EQ(journalOf({"report saved"}).front(), "report saved " + (saved / "three.qvr").string());
  const std::string html = readFile(saved / "three.qvr");
  EXPECT_EQ(html.rfind("<", 0), 0u) << "nothing before the first report";
  const auto first = html.find("Quorvane Report for \"First relay\""),
             second = html.find("Quorvane Report for \"Second relay\""),
             third = html.find("Quorvane Report for \"Third relay\"");
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);

  // The same bare name again: the file with the extension exists, and the program asks.
  writeFile(saved / "three.qvr", "<p>kept</p>");
  click(main, "btn_saverep", 6, 66);
  chooser = fileDialog("save ");
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "three").string()));
  auto question = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(question);
  EXPECT_EQ(question->extra, "A file named \"three.qvr\" already exists. Do you want to replace it?");
  ASSERT_TRUE(session.request("respond " + question->id + " 7"));  // no
  EXPECT_TRUE(gone(question->id));
  EXPECT_EQ(readFile(saved / "three.qvr"), "<p>kept</p>");
  // No goes back to the file dialog, to choose another name; the name given is offered again.
  chooser = fileDialog("save ");
  ASSERT_TRUE(chooser) << "the save ended at the No";
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "three").string()));
  question = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(question);
  ASSERT_TRUE(session.request("respond " + question->id + " 6"));  // yes
  EXPECT_TRUE(session.waitUntil([&] { return readFile(saved / "three.qvr") == html; }));

  // The full name of a file that exists: the file dialog's own question, answered by its keys.
  // Escape keeps the file and the dialog; Enter in the dialog asks again, and Enter replaces.
  writeFile(saved / "three.qvr", "<p>kept</p>");
  click(main, "btn_saverep", 6, 66);
  chooser = fileDialog("save ");
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "three.qvr").string()));
  const auto dialogsQuestion = [&] {
    return session.waitForWindow([](const GuiWindow& w) {
      return w.kind == "message" && w.visible && w.extra.find("already exists") != std::string::npos;
    });
  };
  question = dialogsQuestion();
  ASSERT_TRUE(question) << describe();
  EXPECT_NE(question->extra.find("three.qvr"), std::string::npos) << question->extra;
  ASSERT_TRUE(session.request("key " + question->id + " Escape"));
  EXPECT_TRUE(gone(question->id));
  usleep(500 * 1000);
  EXPECT_EQ(readFile(saved / "three.qvr"), "<p>kept</p>");
  ASSERT_TRUE(fileDialog("save ")) << "the file dialog stays for another name";
  ASSERT_TRUE(session.request("key " + chooser->id + " Return"));
  question = dialogsQuestion();
  ASSERT_TRUE(question) << describe();
  ASSERT_TRUE(session.request("key " + question->id + " Return"));
  EXPECT_TRUE(session.waitUntil([&] { return readFile(saved / "three.qvr") == html; })) << describe();

  // A FIFO is no report file: the program says so at once, instead of waiting for a reader, and
  // the FIFO stays as it was.
  const auto fifo = saved / "pipe.qvr";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  click(main, "btn_saverep", 6, 66);
  chooser = fileDialog("save ");
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "pipe").string()));
  question = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(question);
  EXPECT_EQ(question->extra, "A file named \"pipe.qvr\" already exists. Do you want to replace it?");
  ASSERT_TRUE(session.request("respond " + question->id + " 6"));  // yes
  EXPECT_TRUE(gone(question->id));
  question = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; }, 10000);
  ASSERT_TRUE(question) << "no answer: the save waits on the FIFO; " << describe();
  EXPECT_EQ(question->extra, "Failed to save testing results.");
  ASSERT_TRUE(session.request("respond " + question->id + " 1"));
  EXPECT_TRUE(gone(question->id));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  std::filesystem::remove(fifo);
  // Saved elsewhere: the next file dialog starts in that folder.
  const auto elsewhere = session.folder() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  click(main, "btn_saverep", 6, 66);
  chooser = fileDialog("save ");
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (elsewhere / "four").string()));
  ASSERT_TRUE(session.waitUntil(
      [&] { return !journalOf({("report saved " + (elsewhere / "four.qvr").string()).c_str()}).empty(); }));

  // Back on the main page, the saved file opens in the report view, the reports in order.
  click(main, "btn_param", 6, 66);
  ASSERT_TRUE(pageIs("main.html"));
  ASSERT_TRUE(session.waitUntil([&] { return state() == 2; }));
  js("window.external.OnOpenReport(); 0");
  chooser = session.waitForWindow(
      [](const GuiWindow& w) { return w.kind == "file" && w.visible && w.extra.starts_with("open /"); });
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->extra, "open " + elsewhere.string()) << "the folder of the last save";
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "three.qvr").string()));
  auto view = reportView();
  ASSERT_TRUE(view) << describe();
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body && document.body.innerText.indexOf('Third relay') >= 0") == "true";
  }));
  const std::string shown = session.eval(view->id, "document.body.innerText");
  EXPECT_LT(shown.find("Quorvane Report for \"First relay\""), shown.find("Quorvane Report for \"Second relay\""));
  EXPECT_LT(shown.find("Quorvane Report for \"Second relay\""), shown.find("Quorvane Report for \"Third relay\""));
  EXPECT_EQ(session.eval(view->id, "document.body.innerText.split('Quorvane Report for').length - 1"), "3")
      << "the three reports, each once";
  // Shown together, the reports are parted by a line before each one but the first.
  EXPECT_EQ(session.eval(
                view->id,
                "Array.from(document.querySelectorAll('h1')).map(h => getComputedStyle(h).borderTopWidth).join(' ')"),
            "0px 2px 2px");
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.images.length > 0 && Array.from(document.images).every(i => i.complete)") ==
           "true";
  }));
  session.eval(view->id, "document.querySelectorAll('h1')[1].scrollIntoView(); 0");
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(
      session.request("screenshot " + view->id + " " + QV_SCREENSHOT_DIR + "/report_view_two_reports_parted.png"));
  ASSERT_TRUE(session.request("close " + view->id));
  EXPECT_TRUE(gone(view->id));

  // An empty file is no report.
  writeFile(saved / "empty.qvr", "");
  js("window.external.OnOpenReport(); 0");
  chooser = fileDialog("open ");
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.request("choose " + chooser->id + " " + (saved / "empty.qvr").string()));
  auto box = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(box);
  EXPECT_EQ(box->extra, "Failed to load saved report.");
  EXPECT_EQ(box->title, "Quorvane");
  ASSERT_TRUE(session.request("respond " + box->id + " 1"));
  EXPECT_TRUE(gone(box->id));
  EXPECT_FALSE(reportView(1500).has_value()) << "a report view of the empty file";
}

TEST_F(GuiTestRun, EscapeDuringARunAgainstASilentHostEndsTheProgramAtOnceAndKeepsTheCatalogue) {
  startWith(
      catalogueOf({provider("Silent relay", "10.93.0.4", true), provider("Second relay", "10.93.0.2", true)}, 96));
  startTests();
  const std::string silent = guidOf(0);
  ASSERT_TRUE(
      session.waitUntil([&] { return !journalOf({("run call SetProgress(" + silent + ", 1, 0);").c_str()}).empty(); }));
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.request("key " + main.id + " Escape"));
  const auto status = session.waitForExit(5000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
  ASSERT_TRUE(status) << "the program still runs";
  EXPECT_EQ(*status, 0);
  EXPECT_LT(took.count(), 2000) << "the program took " << took.count() << " ms to end";
  catalogue::ProviderCatalogue saved;
  ASSERT_TRUE(catalogue::loadCatalogue(saved, session.home() / "data.xml")) << readFile(session.home() / "data.xml");
  EXPECT_EQ(saved.bandwidth(), 64) << "the bandwidth of the run's start";
  std::vector<std::string> names;
  for (const auto& p : saved.providers()) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Silent relay", "Second relay"}));
}

// The error dialog on a catalogue of the user's own: an error without solutions, a code that is
// not there with no fall-back, and the keys and the close box.
TEST(GuiErrorDialog, WithoutSolutionsItIsSmallerAndEveryWayOutButTheButtonsContinues) {
  GuiSession session;
  writeFile(
      session.home() / "errors.xml",
      "<root><helpnosol>Nothing to suggest.</helpnosol><helphassol>Try these.</helphassol>"
      "<solutionsprompt>Do this:</solutionsprompt>"
      "<error code=\"25\" short=\"No &lt;i&gt;echo&lt;/i&gt;\"><description>None \"came\" back</description></error>"
      "</root>");
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
  ASSERT_TRUE(main);
  const auto journalHas = [&](const std::string& line) {
    return session.waitUntil([&] {
      const auto j = session.journal();
      return std::find(j.begin(), j.end(), line) != j.end();
    });
  };
  const auto dialog = [&] {
    return session.waitForWindow(
        [](const GuiWindow& w) { return w.visible && w.title.starts_with("Quorvane: Error #"); });
  };

  // No entry for 42 and no code 0: the answer comes at once, and nothing was shown.
  ASSERT_TRUE(session.request("ask-error 42"));
  EXPECT_TRUE(journalHas("asked 42 got 127"));
  EXPECT_EQ(session.windows().size(), 1u);

  ASSERT_TRUE(session.request("ask-error 25"));
  auto shown = dialog();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title, "Quorvane: Error #25");
  EXPECT_EQ(shown->width, 415);
  EXPECT_EQ(shown->height, 430);
  EXPECT_TRUE(session.waitUntil([&] { return session.eval(shown->id, "errShort.innerHTML") == "No <i>echo</i>"; }));
  EXPECT_EQ(session.eval(shown->id, "[errDetailed.textContent, btnsHelp.textContent, solsPrompt.innerHTML, "
                                    "solution.innerHTML].join('|')"),
            "None \"came\" back|Nothing to suggest.||");
  // A detail that does not exist changes nothing; an end value of another type neither.
  session.eval(shown->id, "window.external.ShowDetails(1); window.external.EndDialog('125'); 0");
  usleep(300 * 1000);
  EXPECT_EQ(session.eval(shown->id, "'[' + solution.innerHTML + ']'"), "[]");
  ASSERT_TRUE(session.request("key " + shown->id + " Escape"));
  EXPECT_TRUE(journalHas("asked 25 got 127"));

  ASSERT_TRUE(session.request("ask-error 25"));
  shown = dialog();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(session.request("key " + shown->id + " Return"));
  EXPECT_TRUE(session.waitUntil([&] {
    const auto j = session.journal();
    return std::count(j.begin(), j.end(), "asked 25 got 127") == 2;
  }));

  ASSERT_TRUE(session.request("ask-error 25"));
  shown = dialog();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(session.request("close " + shown->id));  // the close box's request
  EXPECT_TRUE(session.waitUntil([&] {
    const auto j = session.journal();
    return std::count(j.begin(), j.end(), "asked 25 got 127") == 3;
  }));

  ASSERT_TRUE(session.request("ask-error 25"));
  shown = dialog();
  ASSERT_TRUE(shown);
  session.eval(shown->id, "document.getElementById('btn_skipprov').click(); 0");
  EXPECT_TRUE(journalHas("asked 25 got 126"));
}

// A report file as someone else may send it: its script, its handlers, its links and its
// addresses outside the program do nothing.
TEST(GuiReportDocument, AReportFileRunsNothingLoadsNothingFromOutsideAndGoesNowhere) {
  LoopbackTrap trap;
  ASSERT_TRUE(trap.ok());
  const std::string outside = trap.url();

  GuiSession session;
  const auto file = session.folder() / "sent.qvr";
  writeFile(
      file,
      "<html><head><title>Sent</title><meta http-equiv=\"refresh\" content=\"1; url=" + outside +
          "refresh\">"
          "<link rel=\"stylesheet\" href=\"" +
          outside + "s.css\"><link rel=\"prefetch\" href=\"" + outside +
          "pre\">"
          "<link rel=\"preconnect\" href=\"" +
          outside + "\"><link rel=\"preload\" as=\"image\" href=\"" + outside +
          "preload.png\"><link rel=\"icon\" href=\"" + outside +
          "favicon.ico\">"
          "<base href=\"" +
          outside + "\"></head><body style=\"background-image: url(" + outside +
          "bg.png)\">"
          "<h1>Quorvane Report for \"Sent\"</h1>"
          "<script>document.title = 'script ran'; "
          "window.webkit.messageHandlers.quorvane.postMessage(['call', 'CustomMsgBox', ['script ran', 0]]);</script>"
          "<img id=\"own\" src=\"quorvane://app/spacer.gif\" onload=\"document.title = 'handler ran'\">"
          "<img id=\"far\" src=\"" +
          outside +
          "i.png\" onerror=\"document.title = 'handler ran'\">"
          "<iframe src=\"" +
          outside +
          "frame\"></iframe>"
          "<p><a id=\"away\" href=\"" +
          outside + "away\" ping=\"" + outside +
          "ping\">away</a></p>"
          "<p><a id=\"main\" href=\"quorvane://app/main.html\">main page</a></p>"
          "<p><a id=\"command\" href=\"|OnTestParams|\">command</a></p>"
          "<p><a id=\"script\" href=\"javascript:document.title = 'link ran'\">script link</a></p>"
          "<form action=\"" +
          outside +
          "form\"><input id=\"send\" type=\"submit\" value=\"Send\"></form>"
          "</body></html>");
  ASSERT_TRUE(session.start({file.string()}));
  auto view = session.waitForWindow(
      [](const GuiWindow& w) { return w.visible && w.title == "Quorvane - Report View"; });
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body && document.body.innerText.indexOf('Sent') >= 0") == "true";
  }));
  const auto js = [&](const std::string& script) { return session.eval(view->id, script); };
  EXPECT_EQ(js("document.title"), "Sent");
  EXPECT_EQ(js("document.scripts.length"), "0");
  EXPECT_EQ(js("!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvane)"), "true")
      << "the page has a way to the program";
  EXPECT_EQ(js("typeof window.external === 'undefined' || typeof window.external.CustomMsgBox === 'undefined'"),
            "true");
  // The report's own images still come from the program.
  EXPECT_TRUE(session.waitUntil([&] { return js("document.getElementById('own').naturalWidth") == "1"; }));

  js("window.clicks = 0; document.addEventListener('click', function () { clicks++; }, true); 0");
  for (const char* id : {"away", "main", "command", "script", "send"}) {
    const std::string rect = std::string("document.getElementById('") + id + "').getBoundingClientRect()";
    const int x = view->x + 6 + std::atoi(js("Math.round(" + rect + ".left + 4)").c_str());
    const int y = view->y + 29 + std::atoi(js("Math.round(" + rect + ".top + 4)").c_str());
    session.pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  std::string request;
  EXPECT_FALSE(trap.reachedWithin(2500, &request))
      << "the report reached " << outside << ": " << request.substr(0, request.find('\n'));
  auto after = session.windows();
  ASSERT_EQ(after.size(), 1u) << "no message box, no other window";
  EXPECT_EQ(after[0].extra, "quorvane://app/blank.html");
  EXPECT_EQ(js("document.title"), "Sent");
  EXPECT_EQ(js("document.body.innerText.indexOf('Quorvane Report for') >= 0"), "true") << "the report is still shown";
  EXPECT_EQ(js("clicks"), "5") << "the clicks reached the report";
  EXPECT_EQ(js("document.querySelectorAll('link, base, meta[http-equiv]').length"), "0");
  // Whatever would still ask to go elsewhere is refused.
  js("location.href = '" + outside + "asked'; 0");
  EXPECT_TRUE(session.waitUntil([&] {
    for (const auto& line : session.journal())
      if (line == "navigation refused " + outside + "asked") return true;
    return false;
  }));
  EXPECT_EQ(session.windows()[0].extra, "quorvane://app/blank.html");
  screenshot(session, view->id, "report_view_sent_file.png");
}

// Markup tricks that a clean-up of one parse followed by a second parse lets through, and the
// ways a page reaches out by itself, each at an address of its own on a listener: shown alone, and
// appended to a real report, nothing connects, and only the report's own elements are shown.
TEST(GuiReportDocument, NoMarkupTrickReachesOutAndOnlyAllowedElementsAreShown) {
  LoopbackTrap trap;
  ASSERT_TRUE(trap.ok());
  const std::string at = trap.url();
  const std::string tricks =
      // a declarative shadow root
      "<div id=\"host\"><template shadowrootmode=\"open\"><link rel=\"preconnect\" href=\"" + at +
      "shadow\">"
      "<img src=\"" +
      at +
      "shadow.png\"><p>in the shadow</p></template></div>"
      // the ways a document loads by itself
      "<link rel=\"preconnect\" href=\"" +
      at + "preconnect\"><link rel=\"dns-prefetch\" href=\"" + at +
      "dns\">"
      "<link rel=\"preload\" as=\"image\" href=\"" +
      at + "preload.png\"><link rel=\"stylesheet\" href=\"" + at +
      "s.css\">"
      "<meta http-equiv=\"refresh\" content=\"0; url=" +
      at + "refresh\"><base href=\"" + at +
      "base/\">"
      "<style>@import url(" +
      at + "import.css); p { background: url(" + at +
      "bg.png); }</style>"
      "<img srcset=\"" +
      at + "srcset.png 1x\"><picture><source srcset=\"" + at +
      "source.png\"><img id=\"pic\"></picture>"
      "<video src=\"" +
      at + "video\" poster=\"" + at +
      "poster.png\" preload=\"auto\"></video>"
      "<audio src=\"" +
      at + "audio\" preload=\"auto\"></audio><object data=\"" + at +
      "object\"></object>"
      "<embed src=\"" +
      at + "embed\"><iframe srcdoc=\"<img src=" + at +
      "srcdoc.png>\"></iframe>"
      "<input type=\"image\" src=\"" +
      at + "input.png\"><table background=\"" + at +
      "table.png\"><tr><td>cell</td></tr></table>"
      "<p id=\"last\">the last line before the parser tricks, which may swallow the rest</p>"
      // a MathML and style parser differential, and its kin
      "<math><mtext><table><mglyph><style><img src=x><link rel=\"preconnect\" href=\"" +
      at +
      "math\">"
      "</style></mglyph></table></mtext></math>"
      "<svg><style><img src=x><link rel=\"preconnect\" href=\"" +
      at +
      "svg\"></style>"
      "<image href=\"" +
      at +
      "svg.png\"/></svg>"
      "<form><math><mtext></form><form><mglyph><style></math><img src=\"" +
      at +
      "forms.png\"></style></mglyph></mtext></math></form>"
      "<noscript><link rel=\"preconnect\" href=\"" +
      at +
      "noscript\"></noscript>"
      "<noembed><link rel=\"preconnect\" href=\"" +
      at +
      "noembed\"></noembed>"
      "<xmp><link rel=\"preconnect\" href=\"" +
      at + "xmp\"></xmp>";
  engine::TestJob job;
  job.displayName = "Real relay";
  job.ipText = "192.0.2.7";
  job.pingStatus = engine::RES_OK;
  job.echoTimes = {12};
  job.checks = 1;
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "appended to a real report" : "alone");
    GuiSession session;
    const auto file = session.folder() / "sent.qvr";
    writeFile(file,
              appended ? reports::renderReport(job) + tricks : "<html><head><title>Sent</title></head><body>" + tricks);
    ASSERT_TRUE(session.start({file.string()}));
    auto view = session.waitForWindow(
        [](const GuiWindow& w) { return w.visible && w.title == "Quorvane - Report View"; });
    ASSERT_TRUE(view);
    const auto js = [&](const std::string& script) { return session.eval(view->id, script); };
    ASSERT_TRUE(session.waitUntil([&] { return js("!!document.getElementById('last')") == "true"; }))
        << js("document.documentElement.outerHTML.slice(-600)");
    std::string request;
    EXPECT_FALSE(trap.reachedWithin(3000, &request)) << "the report reached " << request.substr(0, request.find('\n'));
    EXPECT_EQ(js("document.querySelectorAll('link, meta, base, template, math, svg, noscript, noembed, xmp, iframe, "
                 "object, embed, video, audio, picture, source, input, form').length"),
              "0");
    EXPECT_EQ(
        js("document.getElementById('host').shadowRoot === null && document.getElementById('host').childNodes.length"),
        "0");
    EXPECT_EQ(js("document.querySelectorAll('[srcset], [href], [background], [poster], [data], [action], [ping], "
                 "[srcdoc]').length"),
              "0");
    EXPECT_EQ(js("Array.from(document.querySelectorAll('[src]')).every(e => e.src.startsWith('quorvane://app/'))"),
              "true")
        << "only addresses of the program are kept";
    EXPECT_EQ(js("document.querySelector('table[background]') === null"), "true");
    EXPECT_EQ(js("document.getElementById('last').textContent.startsWith('the last line')"), "true");
    if (appended) {
      EXPECT_EQ(js("document.title"), "Quorvane Report");
      EXPECT_EQ(js("document.querySelector('h1').textContent"), "Quorvane Report for \"Real relay\"");
      EXPECT_EQ(js("document.body.innerText.indexOf('IP address: 192.0.2.7') >= 0"), "true");
      // The report's own look: its style sheet and its images from the program.
      EXPECT_EQ(js("getComputedStyle(document.querySelector('h1')).textAlign"), "center");
      EXPECT_TRUE(session.waitUntil([&] { return js("document.querySelector('div.gap img').naturalWidth") == "1"; }));
      screenshot(session, view->id, "report_view_tricks_appended.png");
    }
  }
}

// A report file of broken text: bytes that are no UTF-8 are shown as replacement characters, and
// the report ends at its first zero byte, whatever follows.
TEST(GuiReportDocument, BrokenTextIsShownAndNothingAfterAZeroByteCounts) {
  GuiSession session;
  const auto file = session.folder() / "broken.qvr";
  writeFile(file, std::string("<h1 id=\"t\">Caf\xe9 \xff\xfe report\x01</h1><p>before</p>") + std::string(1, '\0') +
                      "<p>after</p><script>document.title = 'ran'</script>");
  ASSERT_TRUE(session.start({file.string()}));
  auto view = session.waitForWindow(
      [](const GuiWindow& w) { return w.visible && w.title == "Quorvane - Report View"; });
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil([&] {
    return session.eval(view->id, "document.body && document.body.innerText.indexOf('before') >= 0") == "true";
  }));
  EXPECT_EQ(session.eval(view->id,
                         "document.getElementById('t').textContent.indexOf('Caf\\ufffd \\ufffd\\ufffd report') == 0"),
            "true")
      << session.eval(view->id, "escape(document.getElementById('t').textContent)");
  EXPECT_EQ(session.eval(view->id, "document.body.innerText.indexOf('after')"), "-1");
  ASSERT_TRUE(session.request("close " + view->id));
  EXPECT_EQ(session.waitForExit(), 0) << "the report window was the program";
}

}  // namespace
}  // namespace qv::test
