// The steps that every GUI test takes with the real program: start it on a catalogue, find its
// main window, read the main page's state and address, wait for a page, and read the journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "file_text.h"
#include "gui_session.h"

namespace qv::test {

class GuiDriver : public ::testing::Test {
 protected:
  // The display the program runs on: a bare one unless a test asks for more (a window manager).
  explicit GuiDriver(GuiDisplay display = {}) : session(display) {}

  // Writes the catalogue, starts the program and waits for its main window.
  void showMainWindow(const std::string& catalogue) {
    writeFile(session.home() / "data.xml", catalogue);
    ASSERT_TRUE(session.start({}));
    findMainWindow();
  }

  void findMainWindow() {
    auto found = session.waitForWindow([](const GuiWindow& w) { return w.kind == "main" && w.visible; });
    ASSERT_TRUE(found) << "the main window never showed";
    main = *found;
  }

  // Starts the program on this catalogue and waits for the end of the catalogue update.
  void startWith(const std::string& catalogue) {
    showMainWindow(catalogue);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session.waitUntil([&] { return state() == 2; })) << "the update never ended";
  }

  // The main page's state, as the test control reports it; -1 when it answers nothing.
  int state() {
    auto answer = session.request("state " + main.id);
    return answer && !answer->empty() ? std::atoi((*answer)[0].c_str()) : -1;
  }

  // The address of the main window's page.
  std::string page() {
    for (const auto& w : session.windows())
      if (w.id == main.id) return w.extra;
    return {};
  }

  // Waits until the main window shows the program's page of this name, loaded.
  bool pageIs(const std::string& name, int timeoutMs = 10000) {
    return session.waitUntil(
        [&] {
          return page() == "quorvane://app/" + name && session.eval(main.id, "document.readyState") == "complete";
        },
        timeoutMs);
  }

  // The journal's lines that start with one of the prefixes, in order.
  std::vector<std::string> journalOf(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> lines;
    for (const auto& line : session.journal())
      for (const char* p : prefixes)
        if (line.starts_with(p)) lines.push_back(line);
    return lines;
  }

  GuiSession session;
  GuiWindow main;
};

}  // namespace qv::test
