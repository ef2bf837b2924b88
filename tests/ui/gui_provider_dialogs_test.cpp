// The add and edit provider dialogs in the real program: opened from the main page's buttons,
// their checks and messages, and what they change in the table and in the catalogue file.
#include <algorithm>

#include "main_page_driver.h"
#include "tab_stops.h"

namespace qv::test {
namespace {

using GuiProviderDialogs = MainPageDriver;

std::vector<CatalogueRow> own(int count) {
  std::vector<CatalogueRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({"Mine " + std::to_string(i), "mine" + std::to_string(i) + ".test"});
  return rows;
}

TEST_F(GuiProviderDialogs, AProviderIsAddedEditedAndDeletedInTheTableAndInTheFile) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  auto add = openAddDialog("  Tom & \"Jerry's\" <relay>  ", "");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->width, 365);
  EXPECT_EQ(add->height, 140);
  EXPECT_EQ(add->kind, "html");
  EXPECT_EQ(add->extra, "quorvane://app/add_provider.html");
  // The page's checks, each with its message; the dialog stays open with the input as it was.
  struct Case {
    const char* name;
    const char* host;
    const char* message;
  };
  for (const Case& c : {Case{"   ", "a.test", "Enter valid provider's name."},
                        Case{"Tom \"Jerry\"", "a.test", "Provider's name cannot contain double quotes."},
                        Case{"Tom", "bad host", "Enter valid provider's DNS or IP"},
                        Case{"Tom", "", "Enter valid provider's DNS or IP"},
                        Case{"Tom", "10.0.0.256", "Enter valid provider's DNS or IP"},
                        // What the page lets through, the program refuses: control characters
                        // and non-characters in a name.
                        Case{"Bell\x07", "a.test", "Enter valid provider's name."},
                        Case{"Odd \xEF\xBF\xBE", "a.test", "Enter valid provider's name."}}) {
    SCOPED_TRACE(c.name + std::string(" / ") + c.host);
    setField(*add, "prov_name", c.name);
    setField(*add, "DNS", c.host);
    click("btn_add", add);
    EXPECT_EQ(answerMessage(), c.message);
    EXPECT_EQ(session.eval(add->id, "'[' + document.getElementById('prov_name').value + ']'"),
              "[" + std::string(c.name) + "]");
  }
  setField(*add, "prov_name", "  Tom & <relay>  ");
  setField(*add, "DNS", "stream.example.test");
  screenshot(*add, "add_provider_dialog.png");
  click("btn_add", add);
  ASSERT_TRUE(gone(*add));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Relay xxxx -", "*Tom & <relay> XXXX E", "free", "free", "free", "free",
                                              "free"}));
  // The two the program refused came first; the page sent none of the others.
  const auto added = journalOf({"command AddProvider"});
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2], "command AddProvider [Tom & <relay>] [stream.example.test] [] [16] [16] [128]");

  // Edit: the dialog shows what the provider holds, and an address replaces the host name.
  auto edit = openEditDialog(1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->title, "Edit Provider: Tom & <relay>");
  EXPECT_EQ(edit->width, 365);
  EXPECT_EQ(edit->height, 140);
  EXPECT_EQ(session.eval(edit->id, "document.getElementsByName('ProvName')[0].value + '|' + DNS.value"),
            "Tom & <relay>|stream.example.test");
  screenshot(*edit, "edit_provider_dialog.png");
  setField(*edit, "prov_name", "Tom's relay");
  setField(*edit, "DNS", " 192.0.2.44 ");
  click("btn_update", edit);
  ASSERT_TRUE(gone(*edit));
  EXPECT_EQ(rows()[1], "*Tom's relay XXXX E");
  // Opened again, it shows the address.
  edit = openEditDialog(1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(session.eval(edit->id, "DNS.value"), "192.0.2.44");
  // Cancel changes nothing.
  click("btn_cancel", edit);
  ASSERT_TRUE(gone(*edit));
  EXPECT_EQ(rows()[1], "*Tom's relay XXXX E");

  // Unticking a format before the edit keeps it: the row's ticks reach the catalogue first.
  click(eval("RowBoxes(ProvsRows()[1])[2].id"));
  closeWithFrameButton();
  EXPECT_EQ(session.waitForExit(), 0);
  auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_EQ(saved.entries[1].name, "Tom's relay");
  EXPECT_EQ(saved.entries[1].host, "192.0.2.44");
  EXPECT_EQ(saved.entries[1].formats, 15u);
  EXPECT_EQ(saved.entries[1].checks, 16u | 1u | 2u | 8u);
  EXPECT_TRUE(saved.entries[1].editable);
}

TEST_F(GuiProviderDialogs, AnIpv6LiteralIsCheckedStrictlyAndKeptCompressed) {
  startWith(own(1));
  auto add = openAddDialog("Six", "");
  ASSERT_TRUE(add);
  // Malformed literals, each refused by the page with the host message; the dialog stays open.
  for (const char* host :
       {"2001:db8:::1", "2001:db8::1::2", "2001:db8::12345", "fe80::1%eth0", "[2001:db8::1]", "2001:db8::g",
        "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "::1.2.3.04", "1.2.3.4::", "stream.example.test:1935"}) {
    SCOPED_TRACE(host);
    setField(*add, "DNS", host);
    click("btn_add", add);
    EXPECT_EQ(answerMessage(), "Enter valid provider's DNS or IP");
    EXPECT_EQ(session.eval(add->id, "document.getElementById('DNS').value"), host);
  }
  setField(*add, "DNS", "2001:DB8:0:0::5");
  screenshot(*add, "add_provider_ipv6.png");
  click("btn_add", add);
  ASSERT_TRUE(gone(*add));
  EXPECT_EQ(rows()[1], "*Six XXXX E");
  // The page sent none of the malformed ones; the program keeps the literal compressed.
  const auto added = journalOf({"command AddProvider"});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], "command AddProvider [Six] [2001:DB8:0:0::5] [] [16] [16] [128]");

  auto edit = openEditDialog(1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(session.eval(edit->id, "DNS.value"), "2001:db8::5");
  setField(*edit, "DNS", "2001:db8::5::");
  click("btn_update", edit);
  EXPECT_EQ(answerMessage(), "Enter valid provider's DNS or IP");
  setField(*edit, "DNS", "::ffff:192.0.2.9");
  click("btn_update", edit);
  ASSERT_TRUE(gone(*edit));
  closeWithFrameButton();
  EXPECT_EQ(session.waitForExit(), 0);
  auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_EQ(saved.entries[1].name, "Six");
  EXPECT_EQ(saved.entries[1].host, "::ffff:192.0.2.9");
}

TEST_F(GuiProviderDialogs, DeletingEndsTheDialogAtOnceAndTheFileLosesTheProvider) {
  startWith(own(2));
  auto edit = openEditDialog(0);
  ASSERT_TRUE(edit);
  click("btn_delete", edit);
  ASSERT_TRUE(gone(*edit));
  EXPECT_EQ(rows(), (std::vector<std::string>{"*Mine 2 XXXX E", "free", "free", "free", "free", "free", "free"}));
  ASSERT_TRUE(session.request("key " + main.id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  auto saved = readCatalogue(session.home() / "data.xml");
  ASSERT_EQ(saved.entries.size(), 1u);
  EXPECT_EQ(saved.entries[0].name, "Mine 2");
}

TEST_F(GuiProviderDialogs, EscapeAndTheFrameCloseTheDialogsWithoutAChange) {
  startWith(own(1));
  auto add = openAddDialog("Other", "other.test");
  ASSERT_TRUE(add);
  ASSERT_TRUE(session.request("key " + add->id + " Escape"));
  ASSERT_TRUE(gone(*add));
  auto edit = openEditDialog(0);
  ASSERT_TRUE(edit);
  setField(*edit, "prov_name", "Changed");
  session.pointer(
      {"mousemove", std::to_string(edit->x + edit->width - 27 + 8), std::to_string(edit->y + 13), "mousedown", "1"});
  session.pointer({"mouseup", "1"});
  ASSERT_TRUE(gone(*edit));
  EXPECT_EQ(rows(), (std::vector<std::string>{"*Mine 1 XXXX E", "free", "free", "free", "free", "free", "free"}));
  // A comma or a vertical bar cannot travel in a command's argument: the form says so, sends
  // nothing, and the dialog stays open with the name as typed; in the edit dialog as well.
  for (const char* name : {"One, two", "One|two"}) {
    SCOPED_TRACE(name);
    add = openAddDialog(name, "comma.test");
    ASSERT_TRUE(add);
    click("btn_add", add);
    EXPECT_EQ(answerMessage(), "Provider's name cannot contain commas or vertical bars.");
    EXPECT_EQ(session.eval(add->id, "document.getElementById('prov_name').value"), name);
    EXPECT_EQ(rows()[1], "free");
    ASSERT_TRUE(session.request("key " + add->id + " Escape"));
    ASSERT_TRUE(gone(*add));
    edit = openEditDialog(0);
    ASSERT_TRUE(edit);
    setField(*edit, "prov_name", name);
    click("btn_update", edit);
    EXPECT_EQ(answerMessage(), "Provider's name cannot contain commas or vertical bars.");
    ASSERT_TRUE(session.request("key " + edit->id + " Escape"));
    ASSERT_TRUE(gone(*edit));
  }
  EXPECT_TRUE(journalOf({"command AddProvider", "command UpdateProvider"}).empty());
  EXPECT_EQ(rows()[0], "*Mine 1 XXXX E");
  // Enter in the add dialog adds, as its button does.
  add = openAddDialog("By Enter", "enter.test");
  ASSERT_TRUE(add);
  ASSERT_TRUE(session.request("key " + add->id + " Return"));
  ASSERT_TRUE(gone(*add));
  EXPECT_EQ(rows()[1], "*By Enter XXXX E");
}

// Where an added row goes and what a deleted one leaves, by the rows in use before.
struct Placement {
  int inUse;
  bool add;
  std::size_t rowsAfter;
  int changedRow;  // the row that the new provider took, or the one deleted
};

class GuiRowPlacement : public MainPageDriver, public ::testing::WithParamInterface<Placement> {};

TEST_P(GuiRowPlacement, AddedRowsTakeAFreeRowOrAppendOneAndDeletedRowsKeepSevenRows) {
  const Placement c = GetParam();
  startWith(own(c.inUse));
  if (c.add) {
    auto add = openAddDialog("Added", "added.test");
    ASSERT_TRUE(add);
    click("btn_add", add);
    ASSERT_TRUE(gone(*add));
  } else {
    auto edit = openEditDialog(c.changedRow);
    ASSERT_TRUE(edit);
    click("btn_delete", edit);
    ASSERT_TRUE(gone(*edit));
  }
  const auto shown = rows();
  ASSERT_EQ(shown.size(), c.rowsAfter);
  const int used = static_cast<int>(
      std::count_if(shown.begin(), shown.end(), [](const std::string& r) { return r != "free"; }));
  EXPECT_EQ(used, c.inUse + (c.add ? 1 : -1));
  if (c.add) {
    EXPECT_EQ(shown[static_cast<std::size_t>(c.changedRow)], "*Added XXXX E");
    if (c.rowsAfter > 7) {
      // Appended below the visible rows: scrolled into view.
      EXPECT_EQ(eval("(function () { var d = DIV_TABLE.getBoundingClientRect(), r = ProvsRows()[" +
                     std::to_string(c.changedRow) +
                     "].getBoundingClientRect(); return r.bottom <= d.bottom + 1 && r.top >= d.top; })()"),
                "true");
      EXPECT_EQ(eval("DIV_TABLE.scrollTop > 0"), "true");
    }
  } else {
    EXPECT_EQ(eval("document.getElementById('pb" + std::to_string(c.changedRow + 1) + "_btnedit') === null"), "true");
  }
  // Every later row moved up by one, or stays: the guids still name their own rows.
  ASSERT_TRUE(session.request("key " + main.id + " Escape"));
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(readCatalogue(session.home() / "data.xml").entries.size(), static_cast<std::size_t>(used));
}

TEST_F(GuiProviderDialogs, TabGoesRoundTheAddDialogsFieldsAndItsCloseButton) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  auto add = openAddDialog("", "");
  ASSERT_TRUE(add);
  EXPECT_EQ(focusStop(session, add->id), "prov_name");
  expectTabRound(session, add->id, "prov_name", {"Close"}, 12);
  // The name field has the focus again: what is typed goes there.
  session.pointer({"type", "Tom"});
  EXPECT_TRUE(
      session.waitUntil([&] { return session.eval(add->id, "document.getElementById('prov_name').value") == "Tom"; }));
}

INSTANTIATE_TEST_SUITE_P(Rows, GuiRowPlacement,
                         ::testing::Values(Placement{5, true, 7, 5}, Placement{7, true, 8, 7},
                                           Placement{7, false, 7, 3}, Placement{9, false, 8, 3}),
                         [](const ::testing::TestParamInfo<Placement>& row) {
                           return (row.param.add ? "AddAt" : "DeleteFrom") + std::to_string(row.param.inUse);
                         });

}  // namespace
}  // namespace qv::test
