// The keyboard's Tab stops in a window of the real program, pressed as a user presses them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_session.h"

namespace qv::test {

// Where the keyboard's focus is in the window: a frame button's name ("Close", "Minimize"), the
// id of the page's focused field (its tag when it has none), or "page" when the page has the
// focus and no field of it does: a stop where nothing shows the focus.
inline std::string focusStop(GuiSession& session, const std::string& window) {
  const auto answer = session.request("focus " + window);
  const std::string widget = answer && !answer->empty() ? answer->front() : "";
  if (widget != "page") return widget;
  return session.eval(window,
                      "(function (e) { return !e || e === document.body || e === document.documentElement ? 'page'"
                      " : e.id || e.tagName; })(document.activeElement)");
}

// Presses `key` (xdotool's name: "Tab", "shift+Tab") `count` times on the display's focused
// window, waiting after each press for the focus to move, and gives the stop after each.
inline std::vector<std::string> tabStops(GuiSession& session, const std::string& window, const std::string& key,
                                         int count) {
  std::vector<std::string> stops;
  std::string at = focusStop(session, window);
  for (int i = 0; i < count; ++i) {
    session.pointer({"key", key});
    // A press that moved the focus twice would show only its last stop: give it time to.
    session.waitUntil([&] { return focusStop(session, window) != at; }, 3000);
    usleep(100000);
    at = focusStop(session, window);
    stops.push_back(at);
  }
  return stops;
}

inline std::string joined(const std::vector<std::string>& stops) {
  std::string text;
  for (const auto& s : stops) text += (text.empty() ? "" : " ") + s;
  return text;
}

// From where the focus is, Tab goes through the page's fields from `firstField` on and then the
// frame's `buttons`, and round again, with no stop where nothing shows the focus; Shift+Tab goes
// the same round backwards. Leaves the focus on `firstField`.
inline void expectTabRound(GuiSession& session, const std::string& window, const std::string& firstField,
                           const std::vector<std::string>& buttons, int mostStops) {
  const auto forward = tabStops(session, window, "Tab", mostStops);
  ASSERT_FALSE(forward.empty());
  const auto again = std::find(forward.begin() + 1, forward.end(), forward.front());
  ASSERT_NE(again, forward.end()) << "no round in " << joined(forward);
  const std::vector<std::string> round(forward.begin(), again);
  EXPECT_EQ(std::count(round.begin(), round.end(), "page"), 0) << joined(forward);
  auto fromFirst = round;
  const auto start = std::find(fromFirst.begin(), fromFirst.end(), firstField);
  ASSERT_NE(start, fromFirst.end()) << joined(forward);
  std::rotate(fromFirst.begin(), start, fromFirst.end());
  ASSERT_GT(fromFirst.size(), buttons.size()) << joined(forward);
  EXPECT_EQ(std::vector<std::string>(fromFirst.end() - static_cast<long>(buttons.size()), fromFirst.end()), buttons)
      << joined(forward);
  for (std::size_t i = 0; i < forward.size(); ++i) EXPECT_EQ(forward[i], round[i % round.size()]) << joined(forward);

  // Backwards from where the forward presses ended, once round and one more.
  const std::size_t at = (forward.size() - 1) % round.size();
  const auto backward = tabStops(session, window, "shift+Tab", static_cast<int>(round.size() + 1));
  for (std::size_t i = 0; i < backward.size(); ++i)
    EXPECT_EQ(backward[i], round[(at + 2 * round.size() - 1 - i) % round.size()]) << joined(backward);
  // Back to the first field.
  for (std::size_t i = 0; i < 2 * round.size() && focusStop(session, window) != firstField; ++i)
    tabStops(session, window, "Tab", 1);
  EXPECT_EQ(focusStop(session, window), firstField);
  // ... and shows it there, as the engine shows a field reached with the keyboard.
  EXPECT_EQ(session.eval(window, "document.activeElement.matches(':focus-visible')"), "true");
}

}  // namespace qv::test
