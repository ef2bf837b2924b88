// The main page's providers panel in the real program: the table built from the catalogue,
// the clicks that change it, the bandwidth, the single host and the start of a run.
#include <algorithm>
#include <cstdlib>

#include "main_page_driver.h"

namespace qv::test {
namespace {

using GuiProvidersPanel = MainPageDriver;

TEST_F(GuiProvidersPanel, AfterTheUpdateThePanelShowsTheCataloguesRowsAndTheStartButtonIsEnabled) {
  startWith({{"Relay one", "relay1.test", 15, 31, false},
             {"Relay two", "relay2.test", 5, 1 | 16, false},
             {"My server", "10.1.2.3", 15, 15, true},
             {"Our relay", "relay3.test", 8, 31, true}});
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(rows(), (std::vector<std::string>{"*Relay one XXXX -", "*Relay two X-O- -", "My server xxxx e",
                                              "*Our relay ---X E", "free", "free", "free"}));
  EXPECT_EQ(eval("document.getElementById('btn_start').disabled"), "false");
  EXPECT_EQ(eval("document.getElementById('btn_start').src.endsWith('/btn_start.gif')"), "true");
  EXPECT_EQ(eval("document.getElementById('OpenRep').disabled"), "false");
  EXPECT_EQ(eval("document.getElementById('bandlist').value"), "128");
  EXPECT_EQ(eval("document.getElementById('DNS').disabled"), "true");
  // A disabled text field looks disabled: not as the enabled bandwidth field beside it.
  EXPECT_EQ(eval("var a = getComputedStyle(document.getElementById('DNS')), b = "
                 "getComputedStyle(document.getElementById('bandwidth'));"
                 " a.backgroundColor != b.backgroundColor && a.color != b.color"),
            "true");
  EXPECT_EQ(eval("document.body.innerText.indexOf('Updating providers list') < 0"), "true");
  EXPECT_EQ(eval("Array.from(document.querySelectorAll('#DIV_TD td')).slice(0, 12).map(c => c.textContent.trim())"
                 ".filter(t => t).join(',')"),
            "Provider,Flash MX,Quicktime,Real Media,Win Media");
  EXPECT_EQ(eval("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)"), "true");
  EXPECT_TRUE(imagesShown());
  screenshot(main, "main_page_providers.png");
}

std::vector<CatalogueRow> predefined(int count) {
  std::vector<CatalogueRow> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({"Relay " + std::to_string(i), "relay" + std::to_string(i) + ".test", 15, 31, false});
  return rows;
}

std::vector<std::string> expectRows(const std::vector<std::string>& used, std::size_t total) {
  std::vector<std::string> rows = used;
  while (rows.size() < total) rows.push_back("free");
  return rows;
}

TEST_F(GuiProvidersPanel, AnEmptyCatalogueGivesSevenFreeRowsAndTheAddButton) {
  startWith({});
  EXPECT_EQ(rows(), expectRows({}, 7));
  EXPECT_EQ(eval("document.querySelectorAll('#DIV_TABLE input').length"), "0");
  EXPECT_EQ(eval("document.getElementById('btn_add').disabled"), "false");
  EXPECT_EQ(
      eval("document.getElementById('DIV_TABLE').scrollHeight <= document.getElementById('DIV_TABLE').clientHeight"),
      "true");
}

TEST_F(GuiProvidersPanel, NineProvidersGiveNineRowsThatScrollAndPredefinedOnesHaveNoEditButton) {
  startWith(predefined(9));
  auto shown = rows();
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown[8], "*Relay 9 XXXX -");
  EXPECT_EQ(eval("Array.from(ProvsRows()).every(r => r.cells.length === 12 && r.cells[11].textContent === '\\u00a0')"),
            "true");
  EXPECT_EQ(eval("document.getElementById('DIV_TABLE').clientHeight"), "161");
  EXPECT_EQ(eval("document.getElementById('DIV_TABLE').scrollHeight > 161"), "true");
  EXPECT_EQ(eval("document.getElementById('pn1_namecheck').name + ' ' + "
                 "document.getElementById('pn1_namecheck').getAttribute('guid')"),
            "pcv1_namecheck 1");
}

TEST_F(GuiProvidersPanel, NamesAreShownAsPlainTextAndCutWithTwoDotsToFitTheColumn) {
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
  const std::string markup = "<b>\"A&B\"</b>";
  const std::string script = "<img src=x onerror=SendCommand('|SaveBandwidth,7|')>";
  startWith({{markup, "a.test", 1, 17, true},
             {capitals, "b.test", 1, 17, true},
             {"Short", "c.test", 1, 17, true},
             {script, "d.test", 1, 17, true}});
  EXPECT_EQ(eval("ProvsRows()[0].cells[1].textContent"), markup);
  EXPECT_EQ(eval("ProvsRows()[3].querySelector('label').title"), script);
  EXPECT_EQ(eval("document.querySelectorAll('#DIV_TABLE b, #DIV_TABLE img').length"), "0");
  const std::string cut = eval("ProvsRows()[1].cells[1].textContent");
  ASSERT_TRUE(cut.ends_with("..")) << cut;
  const std::string prefix = cut.substr(0, cut.size() - 2);
  EXPECT_TRUE(capitals.starts_with(prefix)) << cut;
  EXPECT_GT(prefix.size(), 5u);
  EXPECT_LE(std::atoi(eval("Math.ceil(ProvsRows()[1].querySelector('label').getBoundingClientRect().width)").c_str()),
            135);
  // One letter more would not fit.
  EXPECT_EQ(eval("(function () { var l = document.createElement('label'); l.className = 'provname'; l.textContent = " +
                 jsString(capitals.substr(0, prefix.size() + 1) + "..") +
                 "; ProvsRows()[1].cells[1].appendChild(l); var w = l.getBoundingClientRect().width; l.remove(); "
                 "return w > 135; })()"),
            "true");
  EXPECT_EQ(eval("ProvsRows()[1].querySelector('label').title"), capitals);
  EXPECT_EQ(eval("ProvsRows()[2].cells[1].textContent"), "Short");
  EXPECT_EQ(eval("'[' + ProvsRows()[2].querySelector('label').title + ']'"), "[]");
  screenshot(main, "main_page_names.png");
  closeWithFrameButton();
  EXPECT_EQ(session.waitForExit(), 0);
  const auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 4u);
  EXPECT_EQ(saved.entries[0].name, markup);
  EXPECT_EQ(saved.entries[3].name, script);
  EXPECT_EQ(saved.bandwidth, 128);
}

TEST_F(GuiProvidersPanel, ClicksReachTheCatalogueFileAndUntickingKeepsTheFormatTicks) {
  startWith({{"Relay", "relay.test", 15, 16 | 1 | 4, false}, {"Mine", "mine.test", 15, 31, true}});
  EXPECT_EQ(rows()[0], "*Relay XOXO -");
  click("pn1_namecheck");
  EXPECT_EQ(rows()[0], "Relay xoxo -");
  click("pn2_namecheck");
  EXPECT_EQ(rows()[1], "Mine xxxx e");
  click("pn2_namecheck");
  EXPECT_EQ(rows()[1], "*Mine XXXX E");
  click("pc2_check0");
  click("pc2_check3");
  EXPECT_EQ(rows()[1], "*Mine OXXO E");
  type(main, "bandwidth", "300");
  EXPECT_EQ(eval("document.getElementById('bandlist').disabled"), "true");
  closeWithFrameButton();
  EXPECT_EQ(session.waitForExit(), 0);
  const auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_EQ(saved.entries[0].checks, 1u | 4u);  // no longer selected, its ticks kept
  EXPECT_EQ(saved.entries[1].checks, 16u | 2u | 4u);
  EXPECT_EQ(saved.bandwidth, 300);
}

// What Alt+F4 and the window manager's close ask for: the same as the frame's close button.
TEST_F(GuiProvidersPanel, TheSystemsCloseRequestSavesTheTypedBandwidthAndACheckedValueOtherThanOneClears) {
  startWith({{"Mine", "mine.test", 15, 31, true}});
  type(main, "bandwidth", "777");
  // Only 1 ticks a format: the program takes any other value as "unticked".
  eval(
      "SendCommand('|FormatCheck,2,1,0|'); SendCommand('|FormatCheck,1,1,7|'); SendCommand('|FormatCheck,0,99,1|'); 0");
  ASSERT_TRUE(session.waitUntil([&] { return journalOf({"command FormatCheck"}).size() == 3; }));
  ASSERT_TRUE(session.request("close " + main.id));
  EXPECT_EQ(session.waitForExit(), 0);
  const auto saved = readCatalogue(session.home() / "data.xml");
  EXPECT_EQ(saved.bandwidth, 777);
  ASSERT_EQ(saved.entries.size(), 1u);
  EXPECT_EQ(saved.entries[0].checks, 31u & ~1u);
}

TEST_F(GuiProvidersPanel, WithEscapeATypedBandwidthIsNotSaved) {
  startWith({{"Mine", "mine.test", 15, 31, true}}, 512);
  type(main, "bandwidth", "300");
  click("pn1_namecheck");
  ASSERT_TRUE(session.request("key " + main.id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  const auto saved = readCatalogue(session.home() / "data.xml");
  EXPECT_EQ(saved.bandwidth, 512);
  ASSERT_EQ(saved.entries.size(), 1u);
  EXPECT_EQ(saved.entries[0].checks, 15u);  // clicks change the catalogue at once
}

TEST_F(GuiProvidersPanel, TheBandwidthFieldTakesOneTo2000000AndARebuildShowsWhatWasChosen) {
  startWith({{"Mine", "mine.test", 15, 31, true}});
  struct Case {
    const char* typed;
    bool accepted;
  };
  for (const Case& c : {Case{"2000001", false}, Case{"0", false}, Case{"12a", false}, Case{"2000000", true}}) {
    SCOPED_TRACE(c.typed);
    eval("document.getElementById('bandwidth').value = ''; 0");
    type(main, "bandwidth", c.typed);
    click("btn_start");
    if (c.accepted) {
      EXPECT_TRUE(pageIs("progress.html"));
    } else {
      EXPECT_EQ(answerMessage(), "Bandwidth must be an integer value in range from 1 to 2000000");
      EXPECT_EQ(page(), "quorvane://app/main.html");
    }
  }
  // Back on the main page: the typed value in the field, the list disabled.
  cancelAndGoBack();
  ASSERT_TRUE(pageIs("main.html"));
  ASSERT_TRUE(waitForTable());
  EXPECT_EQ(eval("document.getElementById('bandwidth').value + ' ' + document.getElementById('bandlist').disabled"),
            "2000000 true");
  EXPECT_EQ(rows()[0], "*Mine XXXX E");
  // A value of the list is shown as its selection.
  eval("document.getElementById('bandwidth').value = ''; BandwidthTyped(); document.getElementById('bandlist').value = "
       "'256'; 0");
  click("btn_start");
  ASSERT_TRUE(pageIs("progress.html"));
  cancelAndGoBack();
  ASSERT_TRUE(pageIs("main.html"));
  ASSERT_TRUE(waitForTable());
  EXPECT_EQ(
      eval("document.getElementById('bandlist').value + ' ' + document.getElementById('bandlist').disabled + ' [' +"
           " document.getElementById('bandwidth').value + ']'"),
      "256 false []");
  EXPECT_EQ(journalOf({"call OnMainPageLoad"}).size(), 3u);
}

TEST_F(GuiProvidersPanel, AStartWithNoProviderTickedShowsTheMessageAndEnterDoesTheSame) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  click("btn_start");
  EXPECT_EQ(answerMessage(), "Cannot start tests. No providers selected.");
  EXPECT_EQ(state(), 2);
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  EXPECT_EQ(answerMessage(), "Cannot start tests. No providers selected.");
  // Enter checks the bandwidth first, as the button does.
  type(main, "bandwidth", "12a");
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  EXPECT_EQ(answerMessage(), "Bandwidth must be an integer value in range from 1 to 2000000");
  EXPECT_EQ(page(), "quorvane://app/main.html");
  EXPECT_TRUE(journalOf({"page "}).empty());
}

TEST_F(GuiProvidersPanel, ASingleHostRunKeepsItsHostTicksAndTheLowerPartForTheReturn) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  click("a_2");
  EXPECT_EQ(eval("document.getElementById('DNS').disabled + ' ' + document.getElementById('btn_add').disabled"),
            "false true");
  EXPECT_EQ(rows()[0], "Relay xxxx -");
  EXPECT_EQ(eval("document.getElementById('pn1_namecheck').disabled"), "true");
  // A loopback address stands for any dotted one: nothing leaves the machine if a run begins.
  type(main, "DNS", "127.0.0.2");
  click("qt");
  click("windowsm");
  ASSERT_TRUE(session.request("key " + main.id + " Return"));
  ASSERT_TRUE(pageIs("progress.html"));
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(journalOf({"command StartTestExclusive"}),
            (std::vector<std::string>{"command StartTestExclusive [127.0.0.2] [] [127.0.0.2] [21] [21] [128]"}));
  cancelAndGoBack();
  ASSERT_TRUE(pageIs("main.html"));
  ASSERT_TRUE(waitForTable());
  EXPECT_EQ(eval("[DNS.value, flash.checked, qt.checked, realm.checked, windowsm.checked, DNS.disabled].join(' ')"),
            "127.0.0.2 true false true false false");
  EXPECT_EQ(eval("document.getElementById('a_2').className"), "part active");
  EXPECT_EQ(eval("document.getElementById('btn_add').disabled"), "true");
  EXPECT_EQ(journalOf({"call OnActivateDown"}).size(), 2u);
  screenshot(main, "main_page_single_host.png");
  // The upper part again: its boxes come back as they were.
  click("a_1");
  EXPECT_EQ(rows()[0], "Relay xxxx -");
  EXPECT_EQ(eval("document.getElementById('pn1_namecheck').disabled + ' ' + DNS.disabled"), "false true");
  // The single-host run took a guid of its own: a provider added now gets the one after it.
  auto add = openAddDialog("Later", "later.test");
  ASSERT_TRUE(add);
  click("btn_add", add);
  ASSERT_TRUE(gone(*add));
  EXPECT_EQ(eval("!!document.getElementById('pn3_namecheck')"), "true");
}

TEST_F(GuiProvidersPanel, TheLowerPartRefusesAMalformedIpv6LiteralAndShowsAGoodOneCompressed) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  click("a_2");
  for (const char* host : {"::1::", "fe80::1%lo", "[::1]", "::12345", "0:0:0:0:0:0:0:0:1"}) {
    SCOPED_TRACE(host);
    // Set, not typed: the key helper knows no colons or brackets, and typing is not what is tested.
    eval("document.getElementById('DNS').value = '" + std::string(host) + "'; 0");
    click("btn_start");
    EXPECT_EQ(answerMessage(), "Enter valid provider's DNS or IP");
    EXPECT_EQ(page(), "quorvane://app/main.html");
  }
  EXPECT_TRUE(journalOf({"command StartTestExclusive"}).empty());
  // The loopback address, written out: nothing leaves the machine if the run begins.
  eval("document.getElementById('DNS').value = '0:0:0:0:0:0:0:1'; 0");
  click("btn_start");
  ASSERT_TRUE(pageIs("progress.html"));
  EXPECT_EQ(
      journalOf({"command StartTestExclusive"}),
      (std::vector<std::string>{"command StartTestExclusive [0:0:0:0:0:0:0:1] [0:0:0:0:0:0:0:1] [] [31] [31] [128]"}));
  ASSERT_TRUE(session.waitUntil([&] { return !journalOf({"run call InsertProgress(\"::1\""}).empty(); }))
      << "the row is not named by the compressed address";
  screenshot(main, "progress_page_ipv6.png");
  cancelAndGoBack();
  ASSERT_TRUE(pageIs("main.html"));
}

TEST_F(GuiProvidersPanel, ALongCatalogueScrollsToItsLastRowAndRowsScrolledAwayKeepTheirTicks) {
  startWith(predefined(300));
  auto lastRowShown = [&] {
    return eval("(function () { var d = DIV_TABLE.getBoundingClientRect(), b = "
                "document.getElementById('pn300_namecheck');"
                " if (!b) return false; var r = b.closest('tr').getBoundingClientRect();"
                " return r.top >= d.top && r.bottom <= d.bottom + 1; })()") == "true";
  };
  EXPECT_FALSE(lastRowShown());
  // The wheel over the table, as far as it goes.
  const std::string rect = eval("(function () { var r = DIV_TABLE.getBoundingClientRect(); return Math.round(r.left + "
                                "100) + ' ' + Math.round(r.top + 80); })()");
  const int x = main.x + 6 + std::atoi(rect.c_str()),
            y = main.y + 66 + std::atoi(rect.substr(rect.find(' ') + 1).c_str());
  session.pointer({"mousemove", std::to_string(x), std::to_string(y)});
  ASSERT_TRUE(session.waitUntil(
      [&] {
        session.pointer({"click", "--repeat", "40", "--delay", "1", "5"});
        return lastRowShown();
      },
      30000));
  EXPECT_EQ(eval("document.getElementById('pn300_namecheck').closest('tr').cells[1].textContent"), "Relay 300");
  // Every row is as high as the next, so that the spacers stand for the rows exactly.
  EXPECT_EQ(eval("(function () { var t = document.getElementById('ProvsTable'); return "
                 "t.getBoundingClientRect().height === 300 * ROW_HEIGHT"
                 " && document.getElementById('pn300_namecheck').closest('tr').getBoundingClientRect().height === "
                 "ROW_HEIGHT; })()"),
            "true");
  click("pc300_check1");
  click("pn300_namecheck");
  EXPECT_EQ(eval("document.getElementById('pn1_namecheck') === null"), "true");
  // Back to the top and down again: the row is made anew with its ticks.
  eval("DIV_TABLE.scrollTop = 0; 0");
  ASSERT_TRUE(session.waitUntil([&] { return eval("document.getElementById('pn300_namecheck') === null") == "true"; }));
  eval("DIV_TABLE.scrollTop = DIV_TABLE.scrollHeight; 0");
  ASSERT_TRUE(session.waitUntil([&] { return lastRowShown(); }));
  EXPECT_EQ(rows()[299], "Relay 300 xoxx -");
  screenshot(main, "main_page_long_catalogue.png");
  closeWithFrameButton();
  EXPECT_EQ(session.waitForExit(), 0);
  const auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 300u);
  EXPECT_EQ(saved.entries[299].checks, 1u | 4u | 8u);
  EXPECT_EQ(saved.entries[298].checks, 31u);
}

TEST_F(GuiProvidersPanel, WithoutItsTableFragmentTheProgramSaysSoAndEndsWith700SavingNothing) {
  const std::string catalogue = catalogueXml({{"Mine", "mine.test", 15, 31, true}}, 300);
  std::ofstream(session.home() / "data.xml", std::ios::binary) << catalogue;
  setenv("QUORVANE_TEST_HIDE_RESOURCE", "providers_table.html", 1);
  const bool started = session.start({});
  unsetenv("QUORVANE_TEST_HIDE_RESOURCE");
  ASSERT_TRUE(started);
  auto box = messageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Quorvane");
  EXPECT_EQ(box->extra, "Failed load providers table source: 2. Program will exit now");
  ASSERT_TRUE(session.request("respond " + box->id + " 1"));
  // The status is 700 as far as the system keeps it: its low eight bits.
  EXPECT_EQ(session.waitForExit(), 700 & 0xFF);
  std::ifstream in(session.home() / "data.xml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), catalogue);
}

}  // namespace
}  // namespace qv::test
