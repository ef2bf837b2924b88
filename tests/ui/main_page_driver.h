// The main window of the real program driven as a user would: a catalogue written before the
// start, the page's rows read back, clicks on its elements, keys, dialogs and the file written
// at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "gui_driver.h"
#include "provider_xml.h"
#include "run_command.h"
#include "test_netns.h"

namespace qv::test {

// A row of the catalogue that a test starts the program on.
using CatalogueRow = ProviderXml;

// The catalogue file as the program left it.
struct SavedCatalogue {
  bool opened = false;
  std::int32_t bandwidth = 0;
  std::vector<catalogue::CatalogueEntry> entries;
};

inline SavedCatalogue readCatalogue(const std::filesystem::path& path) {
  SavedCatalogue saved;
  catalogue::CatalogueFile file;
  saved.opened = file.open(path);
  saved.bandwidth = file.bandwidth();
  catalogue::CatalogueEntry entry;
  for (bool more = file.readFirst(entry); more; more = file.readNext(entry)) saved.entries.push_back(entry);
  return saved;
}

// The namespace the program runs in, which outlives the program that the session ends (a base
// listed before the driver).
struct MainPageNetns {
  std::unique_ptr<TestNetns> netns_;
};

class MainPageDriver : protected MainPageNetns, public GuiDriver {
 protected:
  explicit MainPageDriver(GuiDisplay display = {}) : GuiDriver(display) {}

  // Starts the program on this catalogue and waits for the providers table.
  void startWith(const std::vector<CatalogueRow>& rows, int bandwidth = 128) {
    writeFile(session.home() / "data.xml", catalogueXml(rows, bandwidth));
    // A run that a page starts really begins. The program lives in a namespace of its own, where
    // names resolve from its hosts file alone and no echo request is answered: nothing leaves the
    // machine, and a run waits in its echo test, asking nothing, until it is cancelled.
    if (TestNetns::unavailableReason().empty()) {
      NetnsOptions options;
      for (const auto& r : rows)  // the catalogue's names lead to loopback
        if (!r.host.empty() && r.host.find_first_not_of("0123456789.") != std::string::npos)
          options.hosts += "127.0.0.3 " + r.host + "\n";
      netns_ = std::make_unique<TestNetns>(options);
      ASSERT_TRUE(netns_->ok()) << netns_->error();
      // Dropped on the way in: a drop on the way out would fail the send itself.
      // Over IPv6 too (a typed IPv6 literal of loopback).
      const auto quiet = runCommand(
          netns_->command({"nft", "add table inet quiet; add chain inet quiet in { type filter "
                                  "hook input priority 0; policy accept; }; add rule inet quiet "
                                  "in meta l4proto { icmp, ipv6-icmp } drop"}),
          10000);
      ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
      session.setLauncher(netns_->command({}));
    }
    ASSERT_TRUE(session.start({}));
    findMainWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForTable()) << "the providers table never appeared";
  }

  bool waitForTable() {
    return session.waitUntil([&] {
      return eval("!!document.getElementById('ProvsTable') && ProvsRows().length >= 7 && "
                  "!document.getElementById('btn_start').disabled") == "true";
    });
  }

  std::string eval(const std::string& script) { return session.eval(main.id, script); }

  // On the progress page: cancel all, then the test parameters button once it is enabled.
  void cancelAndGoBack() {
    ASSERT_TRUE(pageIs("progress.html"));
    eval("document.getElementById('btn_cancel_all').click(); 0");
    ASSERT_TRUE(session.waitUntil([&] {
      // On a slow machine the silent host's echo test may fail first: the click reached the page
      // past the error question's modality, so answer the question as its Escape would.
      for (const auto& w : session.windows())
        if (w.visible && w.title.starts_with("Quorvane: Error #")) session.request("key " + w.id + " Escape");
      return eval("(function () { var b = document.getElementById('btn_param'); return !!b && !b.disabled; })()") ==
             "true";
    }));
    eval("document.getElementById('btn_param').click(); 0");
  }

  // Each row as the user sees it: "free", or the shown name, then per format column "-" (no
  // box), "x" (ticked) or "o" (not ticked), upper case when enabled, then "E" or "e" for an
  // enabled or disabled edit button, "-" for none; a leading "*" when the row is selected.
  std::vector<std::string> rows() {
    const std::string text = eval(
        "Array.from(ProvsRows()).map(function (r) {"
        "  if (IsFreeRow(r)) return 'free';"
        "  var box = r.cells[1].firstChild, out = (box.checked ? '*' : '') + r.cells[1].textContent + ' ';"
        "  for (var j = 0; j < 4; ++j) { var b = r.cells[3 + 2 * j].firstChild;"
        "    out += !b ? '-' : (b.checked ? (b.disabled ? 'x' : 'X') : (b.disabled ? 'o' : 'O')); }"
        "  var e = RowEdit(r); return out + ' ' + (!e ? '-' : (e.disabled ? 'e' : 'E'));"
        "}).join('|')");
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string row;
    while (std::getline(in, row, '|')) out.push_back(row);
    return out;
  }

  // A click on a page element by id, as the pointer makes it; in the main window unless another
  // (a small dialog) is named.
  void click(const std::string& id, const std::optional<GuiWindow>& window = std::nullopt) {
    const GuiWindow& w = window ? *window : main;
    const int top = w.kind == "main" ? 66 : 29;
    const std::string rect = session.eval(
        w.id, "(function () { var e = document.getElementById('" + id +
                  "'); e.scrollIntoView({block: 'nearest'}); var r = e.getBoundingClientRect();"
                  " return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2); })()");
    std::istringstream in(rect);
    int x = -1, y = -1;
    in >> x >> y;
    ASSERT_GE(x, 0) << id << ": " << rect;
    ASSERT_TRUE(
        session.pointer({"mousemove", std::to_string(w.x + 6 + x), std::to_string(w.y + top + y), "click", "1"}))
        << id;
  }

  std::optional<GuiWindow> dialogTitled(const std::string& prefix) {
    return session.waitForWindow([&](const GuiWindow& w) { return w.visible && w.title.starts_with(prefix); });
  }

  bool gone(const GuiWindow& window) {
    return session.waitUntil([&] {
      for (const auto& w : session.windows())
        if (w.id == window.id) return false;
      return true;
    });
  }

  // Opens the add dialog with the page's add button and fills its two fields.
  std::optional<GuiWindow> openAddDialog(const std::string& name, const std::string& host) {
    click("btn_add");
    auto dialog = dialogTitled("Quorvane: Add new provider");
    if (!dialog) return dialog;
    session.waitUntil([&] { return session.eval(dialog->id, "document.readyState") == "complete"; });
    setField(*dialog, "prov_name", name);
    setField(*dialog, "DNS", host);
    return dialog;
  }

  void setField(const GuiWindow& window, const std::string& id, const std::string& value) {
    session.eval(window.id, "document.getElementById('" + id + "').value = " + jsString(value) + "; 0");
  }

  static std::string jsString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    return out + "'";
  }

  // Opens the edit dialog of the row's provider with its edit button.
  std::optional<GuiWindow> openEditDialog(int row) {
    const std::string id = eval("RowEdit(ProvsRows()[" + std::to_string(row) + "]).id");
    click(id);
    auto dialog = dialogTitled("Edit Provider: ");
    if (dialog)
      session.waitUntil([&] { return session.eval(dialog->id, "document.getElementById('DNS').value") != ""; });
    return dialog;
  }

  // Keys typed into a page's text field, as the keyboard sends them, each one seen in the field
  // before the next.
  void type(const GuiWindow& window, const std::string& id, const std::string& text) {
    const std::string field = "document.getElementById('" + id + "')";
    session.eval(window.id, field + ".focus(); 0");
    const std::string before = session.eval(window.id, "'[' + " + field + ".value + ']'");
    std::string expected = before.substr(1, before.size() - 2);
    for (char c : text) {
      std::string key(1, c);
      if (c == ' ') key = "space";
      else if (c == '"') key = "quotedbl";
      else if (c == '.') key = "period";
      ASSERT_TRUE(session.request("key " + window.id + " " + key));
      expected += c;
      ASSERT_TRUE(session.waitUntil(
          [&] { return session.eval(window.id, "'[' + " + field + ".value + ']'") == "[" + expected + "]"; }, 3000))
          << "typing " << text << " into " << id;
    }
  }

  std::optional<GuiWindow> messageBox(int timeoutMs = 10000) {
    return session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; }, timeoutMs);
  }

  // The message shown, answered with its button; empty when none showed.
  std::string answerMessage(int timeoutMs = 10000) {
    auto box = messageBox(timeoutMs);
    if (!box) return {};
    session.request("respond " + box->id + " 1");
    session.waitUntil([&] {
      for (const auto& w : session.windows())
        if (w.id == box->id && w.visible) return false;
      return true;
    });
    return box->extra;
  }

  // Every image of the page and every image button has its picture: each address is loaded once
  // more into an image of its own, and the wait ends when all of those have come.
  bool imagesShown(const std::optional<GuiWindow>& window = std::nullopt) {
    const std::string id = window ? window->id : main.id;
    return session.waitUntil([&] {
      return session.eval(id,
                          "window.seenImages = window.seenImages || {};"
                          "Array.from(document.querySelectorAll('img, input[type=image]')).filter(i => i.offsetParent)"
                          ".every(i => { var m = seenImages[i.src] || (seenImages[i.src] = new Image());"
                          " if (!m.src) m.src = i.src; return m.complete && m.naturalWidth > 0; })") == "true";
    });
  }

  void screenshot(const GuiWindow& window, const std::string& name) {
    EXPECT_TRUE(imagesShown(window)) << name;
    std::filesystem::create_directories(QV_SCREENSHOT_DIR);
    EXPECT_TRUE(session.request("screenshot " + window.id + " " + QV_SCREENSHOT_DIR + "/" + name));
  }

  // The frame's close button, pressed and released by the pointer.
  void closeWithFrameButton() {
    session.pointer(
        {"mousemove", std::to_string(main.x + main.width - 14), std::to_string(main.y + 12), "mousedown", "1"});
    session.pointer({"mouseup", "1"});
  }
};

}  // namespace qv::test
