// The program's small windows over the main window, as a user meets them on a desktop with a
// window manager: the main window takes no input while one of them is open or still loading.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <chrono>

#include "main_page_driver.h"

namespace qv::test {
namespace {

const guchar* pixel(GdkPixbuf* image, int x, int y) {
  return gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) + x * gdk_pixbuf_get_n_channels(image);
}

// The share of black pixels in a rectangle of an image (the page area of a window's shot).
double blackShare(const std::string& path, int left, int top, int right, int bottom) {
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!shot) return 1.0;
  right = std::min(right, gdk_pixbuf_get_width(shot));
  bottom = std::min(bottom, gdk_pixbuf_get_height(shot));
  long black = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const guchar* p = pixel(shot, x, y);
      black += p[0] < 16 && p[1] < 16 && p[2] < 16 ? 1 : 0;
      ++all;
    }
  g_object_unref(shot);
  return all ? static_cast<double>(black) / static_cast<double>(all) : 1.0;
}

struct Rect {
  int left, top, right, bottom;
};

// The share of pixels of a rectangle that differ clearly between two images of one size.
double changedShare(const std::string& before, const std::string& after, const Rect& r) {
  GdkPixbuf* a = gdk_pixbuf_new_from_file(before.c_str(), nullptr);
  GdkPixbuf* b = gdk_pixbuf_new_from_file(after.c_str(), nullptr);
  double share = 1.0;
  if (a && b && gdk_pixbuf_get_width(a) == gdk_pixbuf_get_width(b) &&
      gdk_pixbuf_get_height(a) == gdk_pixbuf_get_height(b)) {
    const int right = std::min(r.right, gdk_pixbuf_get_width(a)), bottom = std::min(r.bottom, gdk_pixbuf_get_height(a));
    long changed = 0, all = 0;
    for (int y = std::max(0, r.top); y < bottom; ++y)
      for (int x = std::max(0, r.left); x < right; ++x) {
        const guchar *pa = pixel(a, x, y), *pb = pixel(b, x, y);
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(pa[c] - pb[c]));
        changed += most > 24 ? 1 : 0;
        ++all;
      }
    share = all ? static_cast<double>(changed) / static_cast<double>(all) : 1.0;
  }
  if (a) g_object_unref(a);
  if (b) g_object_unref(b);
  return share;
}

class GuiModalWindows : public MainPageDriver {
 protected:
  GuiModalWindows() : MainPageDriver({.windowManager = true, .whiteRoot = true}) {}

  // What the screen shows where a window is, again and again for a while: the largest share of
  // black in its page area (inside the frame) of any of those shots while it is shown.
  // The shot with the most black is kept as `name` in the screenshots.
  double mostBlack(const std::function<std::optional<GuiWindow>()>& find, const std::string& name, int forMs, int top) {
    std::filesystem::create_directories(QV_SCREENSHOT_DIR);
    const std::string path = std::string(QV_SCREENSHOT_DIR) + "/" + name;
    const std::string probe = path + ".probe.png";
    double worst = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
    while (std::chrono::steady_clock::now() < end) {
      auto w = find();
      if (!w || !w->visible) continue;
      if (!session.request("screen " + w->id + " " + probe)) continue;
      const double share = blackShare(probe, 6, top, w->width - 6, w->height - 4);
      if (share > worst || !std::filesystem::exists(path)) {
        worst = std::max(worst, share);
        std::filesystem::copy_file(probe, path, std::filesystem::copy_options::overwrite_existing);
      }
    }
    std::filesystem::remove(probe);
    return worst;
  }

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

// An image button shows its picture for the pointer over it, pressing it and leaving it, and
// its click acts: the page's one listener for every image button, the table's added ones too.
TEST_F(GuiModalWindows, AnImageButtonsPictureFollowsThePointer) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  const auto [x, y] = whereIs("btn_add");
  auto picture = [&](const std::string& want) {
    return session.waitUntil([&] { return eval("document.getElementById('btn_add').getAttribute('src')") == want; },
                             5000);
  };
  ASSERT_TRUE(session.pointer({"mousemove", std::to_string(x), std::to_string(y)}));
  EXPECT_TRUE(picture("btn_add_over.gif"));
  ASSERT_TRUE(session.pointer({"mousemove", std::to_string(x), std::to_string(y + 120)}));
  EXPECT_TRUE(picture("btn_add.gif"));
  ASSERT_TRUE(session.pointer({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}));
  EXPECT_TRUE(picture("btn_add_press.gif"));
  ASSERT_TRUE(session.pointer({"mouseup", "1"}));
  auto add = dialogTitled("Quorvane: Add new provider");
  ASSERT_TRUE(add);
  click("btn_cancel", add);
  ASSERT_TRUE(gone(*add));
  EXPECT_EQ(count("call OnAddProvider"), 1u);
}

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

// The main window appears with its page: no frame around a black area first.
TEST_F(GuiModalWindows, TheMainWindowShowsOnlyOnceItsPageIsPainted) {
  ASSERT_TRUE(session.start({}));
  const double black = mostBlack(
      [&]() -> std::optional<GuiWindow> {
        for (const auto& w : session.windows())
          if (w.kind == "main") return w;
        return std::nullopt;
      },
      "main_window_first_shown.png", 2500, 66);
  EXPECT_LT(black, 0.02);
}

// An error question appears with its page, each time it is asked (a restart asks again).
TEST_F(GuiModalWindows, EachErrorQuestionShowsOnlyOnceItsPageIsPainted) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("question " + std::to_string(round));
    ASSERT_TRUE(session.request("ask-error 26"));
    const double black = mostBlack(
        [&]() -> std::optional<GuiWindow> {
          for (const auto& w : session.windows())
            if (w.kind == "html" && w.title.starts_with("Quorvane: Error #")) return w;
          return std::nullopt;
        },
        "error_question_first_shown.png", 1500, 29);
    EXPECT_LT(black, 0.02);
    auto question = dialogTitled("Quorvane: Error #26");
    ASSERT_TRUE(question);
    ASSERT_TRUE(session.request("key " + question->id + " Escape"));
    ASSERT_TRUE(gone(*question));
  }
}

// A message over a dialog over the main window: where the message was, moved over the main
// window's page and away again, and once it has gone, the main window shows its page again,
// while the dialog stays open.
TEST_F(GuiModalWindows, TheMainWindowKeepsPaintingBehindAModalWindow) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  auto add = openAddDialog("", "");
  ASSERT_TRUE(add);
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  const std::string shots = QV_SCREENSHOT_DIR;
  usleep(500 * 1000);
  ASSERT_TRUE(session.request("screen " + main.id + " " + shots + "/main_window_before_message.png"));
  click("btn_add", add);
  auto box = messageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->extra, "Enter valid provider's name.");
  // Dragged by the window manager over the lower right of the main page, then to the top left.
  const auto found = session.run({"xdotool", "search", "--onlyvisible", "--name", "^Quorvane$"});
  const std::string boxX = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(boxX.empty());
  const int lowX = main.x + main.width - box->width - 20, lowY = main.y + main.height - box->height - 10;
  for (auto [x, y] : {std::pair{lowX, lowY}, std::pair{main.x + 20, main.y + 70}}) {
    session.run({"xdotool", "windowmove", "--sync", boxX, std::to_string(x), std::to_string(y)});
    usleep(400 * 1000);
  }
  const std::string moved = shots + "/main_window_after_message_moved.png";
  ASSERT_TRUE(session.request("screen " + main.id + " " + moved));
  const Rect low{lowX - main.x, lowY - main.y, lowX - main.x + box->width, lowY - main.y + box->height};
  EXPECT_LT(changedShare(shots + "/main_window_before_message.png", moved, low), 0.01);
  // OK pressed as the user presses it: the pointer on the box's button.
  const auto where = session.windows();
  for (const auto& w : where)
    if (w.id == box->id) box = w;
  ASSERT_TRUE(session.pointer({"mousemove", std::to_string(box->x + box->width - 40),
                               std::to_string(box->y + box->height - 22), "click", "1"}));
  ASSERT_TRUE(gone(*box));
  usleep(800 * 1000);
  const std::string path = shots + "/main_window_behind_add_dialog.png";
  ASSERT_TRUE(session.request("screen " + main.id + " " + path));
  EXPECT_LT(blackShare(path, 6, 66, main.width - 6, main.height - 4), 0.01);
  click("btn_cancel", add);
  ASSERT_TRUE(gone(*add));
}

// Open report with no report saved yet and no "Saved Reports" folder: the dialog starts in the
// home folder, not on an empty "Recent" view.
TEST_F(GuiModalWindows, TheOpenDialogStartsInAFolderRatherThanAnEmptyRecentView) {
  startWith({{"Relay", "relay.test", 15, 15, false}});
  click("OpenRep");
  auto chooser = session.waitForWindow([](const GuiWindow& w) { return w.kind == "file" && w.visible; });
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.waitUntil([&] {
    for (const auto& w : session.windows())
      if (w.id == chooser->id) return w.extra == "open " + session.folder().string();
    return false;
  })) << chooser->extra;
  ASSERT_TRUE(session.request("respond " + chooser->id + " -6"));
  ASSERT_TRUE(gone(*chooser));
}

}  // namespace
}  // namespace qv::test
