// The program's small windows over the main window, as a user meets them on a desktop with a
// window manager: the main window takes no input while one of them is open or still loading.
#include <unistd.h>

#include "main_page_driver.h"

namespace qv::test {
namespace {

class GuiModalWindows : public MainPageDriver {
 protected:
  GuiModalWindows() : MainPageDriver({.windowManager = true}) {}

  std::size_t count(const char* prefix) { return journalOf({prefix}).size(); }

  std::vector<GuiWindow> addDialogs() {
    std::vector<GuiWindow> found;
    for (const auto& w : session.windows())
      if (w.extra == "quorvane://app/add_provider.html") found.push_back(w);
    return found;
  }

  // The page's centre of an element, on the screen.
  std::pair<int, int> whereIs(const std::string& id) {
    std::istringstream in(eval("(function () { var r = document.getElementById('" + id +
                               "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' +"
                               " Math.round(r.top + r.height / 2); })()"));
    int x = -1, y = -1;
    in >> x >> y;
    return {main.x + 6 + x, main.y + 66 + y};
  }
};

// A real double click on Add provider, fast and slow: one dialog, and once it is closed no
// second one follows.
TEST_F(GuiModalWindows, ADoubleClickOnAddProviderOpensOneDialog) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  ASSERT_TRUE(session.windowManagerRunning());
  const auto [x, y] = whereIs("btn_add");
  for (int delay : {60, 120, 200}) {
    SCOPED_TRACE("clicks " + std::to_string(delay) + " ms apart");
    const std::size_t before = count("call OnAddProvider");
    ASSERT_TRUE(session.pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay",
                                 std::to_string(delay), "1"}));
    auto add = dialogTitled("Quorvane: Add new provider");
    ASSERT_TRUE(add);
    usleep(500 * 1000);  // a second click, were it let through, has been handled by now
    EXPECT_EQ(addDialogs().size(), 1u);
    click("btn_cancel", add);
    ASSERT_TRUE(gone(*add));
    usleep(700 * 1000);
    EXPECT_TRUE(addDialogs().empty()) << "a second add dialog followed the first";
    EXPECT_EQ(count("call OnAddProvider") - before, 1u);
  }
}

// An error question opens; while its page still loads (the window not yet shown) the user
// clicks on the main page: the click goes nowhere.
TEST_F(GuiModalWindows, AClickWhileAQuestionLoadsDoesNotReachThePageBehindIt) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  const auto [x, y] = whereIs("btn_add");
  ASSERT_TRUE(session.pointer({"mousemove", std::to_string(x), std::to_string(y)}));
  ASSERT_TRUE(session.request("ask-error 26"));
  // The question's window exists and is still hidden: its page loads.
  auto hidden = session.waitForWindow([](const GuiWindow& w) { return w.kind == "html" && !w.visible; }, 5000);
  ASSERT_TRUE(hidden) << "the question came and showed before it could be seen hidden";
  ASSERT_TRUE(session.pointer({"click", "1"}));
  auto question = dialogTitled("Quorvane: Error #26");
  ASSERT_TRUE(question);
  ASSERT_TRUE(session.request("key " + question->id + " Escape"));
  EXPECT_TRUE(session.waitUntil([&] { return count("asked 26 got 127") == 1; }));
  usleep(700 * 1000);
  EXPECT_EQ(count("call OnAddProvider"), 0u);
  EXPECT_TRUE(addDialogs().empty());
}

}  // namespace
}  // namespace qv::test
