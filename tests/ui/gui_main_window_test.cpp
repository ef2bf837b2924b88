// The main window's page flow, driven for real: the commands and methods that reach their
// handlers by name, the start of a run, the switches between the main, progress and results
// pages, and the second load of the main page.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "file_text.h"
#include "gui_driver.h"
#include "provider_xml.h"

namespace qv::test {
namespace {

// One provider, not selected for testing.
const std::string kUnselected = catalogueXml({{"Relay", "relay.test", 15, 15, true}});

class GuiMainWindow : public GuiDriver {
 protected:
  std::optional<GuiWindow> messageBox() {
    return session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  }
};

TEST_F(GuiMainWindow, AStartWithNoProviderSelectedShowsTheMessageAndStaysOnTheMainPage) {
  startWith(kUnselected);
  session.eval(main.id, "SendCommand('|StartTests,256|'); 0");
  auto box = messageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Quorvane");
  EXPECT_EQ(box->extra, "Cannot start tests. No providers selected.");
  ASSERT_TRUE(session.request("respond " + box->id + " 1"));
  EXPECT_TRUE(session.waitUntil(
      [&] {
        auto all = session.windows();
        return std::none_of(all.begin(), all.end(),
                            [](const GuiWindow& w) { return w.kind == "message" && w.visible; });
      },
      3000));
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(page(), "quorvane://app/main.html");
  EXPECT_TRUE(journalOf({"page "}).empty());
}

TEST_F(GuiMainWindow, ASingleHostRunGoesToTheProgressPageThenTheResultsAndBackToTheMainPage) {
  startWith(kUnselected);
  // The single host needs no selected provider.
  // Loopback only: the run really begins, and is cancelled below.
  session.eval(main.id, "SendCommand('|StartTestExclusive,127.0.0.1,\"\",127.0.0.1,21,21,300|'); 0");
  ASSERT_TRUE(pageIs("progress.html"));
  EXPECT_EQ(state(), 3);
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"command FillTestsTable"}).size() == 1; }));
  // Loaded, the page may not navigate away by itself. The loopback run may end meanwhile and
  // bring the results page, which is the program's own move, not the page's.
  session.eval(main.id, "location.href = 'blank.html'; 0");
  usleep(500 * 1000);
  const std::string shown = page();
  EXPECT_TRUE(shown == "quorvane://app/progress.html" || shown == "quorvane://app/results.html") << shown;

  // Cancelled while its last (and only) worker runs, the run ends and its results replace the
  // progress page; a view-results click on the way gets there as well.
  session.eval(main.id, "document.getElementById('btn_cancel_all').click(); 0");
  session.waitUntil([&] {
    return session.eval(main.id, "document.getElementById('btn_result').disabled") == "false" ||
           page() == "quorvane://app/results.html";
  });
  session.eval(main.id, "document.getElementById('btn_result').click(); 0");
  ASSERT_TRUE(pageIs("results.html"));
  EXPECT_EQ(state(), 4);
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"command DisplayGeneralResults"}).size() == 1; }));

  session.eval(main.id, "document.getElementById('btn_param').click(); 0");
  ASSERT_TRUE(pageIs("main.html"));
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"providers panel"}).size() == 2; }));
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(journalOf({"call OnMainPageLoad"}).size(), 2u);
  EXPECT_EQ(journalOf({"page "}), (std::vector<std::string>{"page 105", "page 106", "page 104"}));
  session.eval(main.id, "location.href = 'blank.html'; 0");
  usleep(500 * 1000);
  EXPECT_EQ(page(), "quorvane://app/main.html");
}

TEST_F(GuiMainWindow, NamesOutsideTheTablesAndMethodsWithArgumentsOfAnotherTypeChangeNothing) {
  startWith(kUnselected);
  session.eval(main.id, "SendCommand('|startTests,128|'); SendCommand('|StartTestsX,128|'); "
                        "window.external.onViewResults(); window.external.OnViewResult(); "
                        "window.external.EditProvider('0', 1); window.external.EditProvider(0, 1.5); "
                        "window.external.CancelTests('1'); window.external.ShowReport(null); "
                        "window.external.EditProvider(-1, 1); window.external.EditProvider(0, 9999); "
                        "SendCommand('|Marker|'); 0");
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"command Marker"}).size() == 1; }));
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(page(), "quorvane://app/main.html");
  EXPECT_TRUE(journalOf({"page "}).empty());
  auto all = session.windows();
  EXPECT_EQ(all.size(), 1u);
}

}  // namespace
}  // namespace qv::test
