// The program on today's desktops: sharp at scale 2, whole on a small screen, fixed-size windows
// under a real window manager, message boxes with their icons, the minimise key, the frame's
// buttons from the keyboard, and a report's text copied.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "gui_session.h"
#include "tab_stops.h"

namespace qv::test {
namespace {

bool isMain(const GuiWindow& w) { return w.kind == "main" && w.visible; }
bool isMessage(const GuiWindow& w) { return w.kind == "message" && w.visible; }

std::string first(const std::optional<std::vector<std::string>>& answer) {
  return answer && !answer->empty() ? answer->front() : std::string();
}

std::filesystem::path screenshot(GuiSession& session, const GuiWindow& window, const std::string& name) {
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  const auto path = std::filesystem::path(QV_SCREENSHOT_DIR) / name;
  EXPECT_TRUE(session.request("screenshot " + window.id + " " + path.string())) << name;
  return path;
}

// The largest difference of one colour channel between two pixels.
int pixelDifference(GdkPixbuf* a, int ax, int ay, GdkPixbuf* b, int bx, int by) {
  const guchar* pa = gdk_pixbuf_get_pixels(a) + ay * gdk_pixbuf_get_rowstride(a) + ax * gdk_pixbuf_get_n_channels(a);
  const guchar* pb = gdk_pixbuf_get_pixels(b) + by * gdk_pixbuf_get_rowstride(b) + bx * gdk_pixbuf_get_n_channels(b);
  int most = 0;
  for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(pa[c] - pb[c]));
  return most;
}

// The X window of the one visible window whose title is exactly this.
std::string xWindow(GuiSession& session, const std::string& title) {
  std::string id;
  session.waitUntil([&] {
    const auto found = session.run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    id = found.out.substr(0, found.out.find('\n'));
    return found.exitStatus == 0 && !id.empty();
  });
  return id;
}

TEST(GuiDesktop, MessageBoxesShowTheIconTheirStyleNamesAndCannotBeResized) {
  GuiSession session;
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  const std::pair<int, const char*> cases[] = {
      {16, "icon=dialog-error shown=1 theme=1"},
      {32, "icon=dialog-question shown=1 theme=1"},
      {48, "icon=dialog-warning shown=1 theme=1"},
      {64, "icon=dialog-information shown=1 theme=1"},
      {0, "icon= shown=0 theme=0"},
  };
  for (const auto& [style, look] : cases) {
    SCOPED_TRACE(style);
    session.eval(main->id, "window.external.CustomMsgBox('Enter valid provider\\'s DNS or IP', " +
                               std::to_string(style) + "); 0");
    auto box = session.waitForWindow(isMessage);
    ASSERT_TRUE(box);
    EXPECT_EQ(first(session.request("look " + box->id)), std::string("resizable=0 ") + look);
    if (style == 16) {
      // The stop icon is there to see, once the box has been drawn: its left part holds the red.
      auto redPixels = [&] {
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(screenshot(session, *box, "message_box_stop.png").c_str(), nullptr);
        if (!shot) return 0;
        int red = 0;
        for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
          for (int x = 0; x < std::min(90, gdk_pixbuf_get_width(shot)); ++x) {
            const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                              x * gdk_pixbuf_get_n_channels(shot);
            if (p[0] > 160 && p[1] < 90 && p[2] < 90) ++red;
          }
        g_object_unref(shot);
        return red;
      };
      EXPECT_TRUE(session.waitUntil([&] { return redPixels() > 100; }, 5000));
    }
    ASSERT_TRUE(session.request("respond " + box->id + " 1"));
    EXPECT_TRUE(session.waitUntil([&] {
      for (const auto& w : session.windows())
        if (isMessage(w)) return false;
      return true;
    }));
  }
}

TEST(GuiDesktop, AtScaleTwoTheMainWindowHasTwiceThePixelsAndAHeaderDrawnForIt) {
  GuiSession session({.width = 1600, .height = 1200, .scale = 2});
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  // The layout stays in logical pixels.
  EXPECT_EQ(main->width, 762);
  EXPECT_EQ(main->height, 563);
  EXPECT_EQ(session.eval(main->id, "devicePixelRatio"), "2");
  EXPECT_EQ(session.eval(main->id, "innerWidth + 'x' + innerHeight"), "750x493");
  // The page's images come from their bitmaps for scale 2, at their scale-1 sizes.
  EXPECT_TRUE(session.waitUntil([&] {
    return session.eval(main->id, "var b = document.getElementById('btn_start'); "
                                  "b.src.endsWith('@2x.gif') && b.offsetWidth + 'x' + b.offsetHeight") == "110x26";
  })) << session.eval(main->id, "document.getElementById('btn_start').src");
  // The update's bar may already have given way to the table, so an image the test adds stands for
  // every image a page or the program adds later.
  session.eval(main->id, "var i = document.createElement('img'); i.id = 'sharp_probe'; i.src = 'ftpprog.gif'; "
                         "document.body.appendChild(i); 'added'");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.eval(main->id, "document.getElementById('sharp_probe').currentSrc.endsWith('ftpprog@2x.gif')") ==
           "true";
  }));
  EXPECT_EQ(session.eval(main->id, "getComputedStyle(document.body).backgroundImage.indexOf('bg_blue@2x.gif') > 0"),
            "true");

  GdkPixbuf* header = gdk_pixbuf_new_from_file(QV_IMAGES_DIR "/header@2x.png", nullptr);
  ASSERT_TRUE(header);
  ASSERT_EQ(gdk_pixbuf_get_width(header), 1524);
  ASSERT_EQ(gdk_pixbuf_get_height(header), 132);
  // Twice the logical size, and, once the window has been drawn, pixel for pixel the header's
  // bitmap up to where the title buttons lie over it.
  int width = 0, height = 0, differing = -1;
  EXPECT_TRUE(session.waitUntil(
      [&] {
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(screenshot(session, *main, "main_window_scale2.png").c_str(),
                                                   nullptr);
        if (!shot) return false;
        width = gdk_pixbuf_get_width(shot);
        height = gdk_pixbuf_get_height(shot);
        differing = 0;
        if (width < 1430 || height < 132) differing = -2;
        else
          for (int y = 0; y < 132; ++y)
            for (int x = 0; x < 1430; ++x)
              if (pixelDifference(shot, x, y, header, x, y) > 2) ++differing;
        g_object_unref(shot);
        return differing == 0;
      },
      5000))
      << differing;
  EXPECT_EQ(width, 1524);
  EXPECT_EQ(height, 1126);
  g_object_unref(header);
}

TEST(GuiDesktop, AtScaleTwoASmallDialogsCaptionIsDrawnFromItsBitmapForThatScale) {
  GuiSession session({.width = 1600, .height = 1200, .scale = 2});
  const auto report = session.folder() / "saved.qvr";
  std::ofstream(report) << "<html><body><p>192.0.2.7</p></body></html>";
  ASSERT_TRUE(session.start({report.string()}));
  auto view = session.waitForWindow([](const GuiWindow& w) { return w.visible; });
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, 655);
  EXPECT_EQ(view->height, 592);
  GdkPixbuf* caption = gdk_pixbuf_new_from_file(QV_IMAGES_DIR "/caption@2x.png", nullptr);
  ASSERT_TRUE(caption);
  // The strip right of the title and left of the close button, its edge lines too: the bitmap's
  // pixels, from where the strip begins after the left edge (6 logical pixels, 12 on the screen).
  int differing = -1;
  EXPECT_TRUE(session.waitUntil(
      [&] {
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(screenshot(session, *view, "report_view_scale2.png").c_str(),
                                                   nullptr);
        if (!shot) return false;
        differing = 0;
        if (gdk_pixbuf_get_width(shot) != 1310 || gdk_pixbuf_get_height(shot) != 1184) differing = -2;
        else
          for (int y = 0; y < 58; ++y)
            for (int x = 800; x < 1200; ++x)
              if (pixelDifference(shot, x, y, caption, x - 12, y) > 2) ++differing;
        g_object_unref(shot);
        return differing == 0;
      },
      5000))
      << differing;
  g_object_unref(caption);
}

TEST(GuiDesktop, OnAScreenTooSmallForItTheMainWindowFitsAndItsWholePageScrollsIntoView) {
  GuiSession session({.width = 1280, .height = 1024, .scale = 2});
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->width, 640);
  EXPECT_EQ(main->height, 512);
  EXPECT_EQ(main->x, 0);
  EXPECT_EQ(main->y, 0);
  EXPECT_EQ(session.eval(main->id, "document.scrollingElement.scrollHeight > innerHeight"), "true");
  // The page is laid out as in the whole window: its formats stay on one line.
  EXPECT_EQ(session.eval(main->id, "document.documentElement.scrollWidth"), "750");
  EXPECT_EQ(session.eval(main->id, "document.getElementById('windowsm').getBoundingClientRect().top == "
                                   "document.getElementById('flash').getBoundingClientRect().top"),
            "true");
  // Every control of the page can be brought into view, its last line and right edge included.
  for (const char* id : {"btn_start", "OpenRep", "windowsm", "bandwidth", "DNS"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(
        session.eval(main->id, std::string("var e = document.getElementById('") + id +
                                   "'); e.scrollIntoView({block: 'nearest', inline: 'nearest'}); "
                                   "var r = e.getBoundingClientRect(); "
                                   "r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth"),
        "true");
  }
  screenshot(session, *main, "small_screen_scrolled.png");
}

// At scale 2 on a screen of 1280 x 900 the main window is cut to 640 x 450: its page shows both
// scroll bars from the start, before anything has scrolled, so the user sees that Start test
// and the rest lie further on.
TEST(GuiDesktop, APageThatDoesNotFitShowsItsScrollBarsFromTheStart) {
  GuiSession session({.width = 1280, .height = 900, .scale = 2});
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->width, 640);
  EXPECT_EQ(main->height, 450);
  ASSERT_TRUE(
      session.waitUntil([&] { return !session.eval(main->id, "document.getElementById('btn_start')").empty(); }));
  EXPECT_EQ(session.eval(main->id, "scrollY + ' ' + scrollX"), "0 0");
  // Bars that take their room beside the page, rather than overlay bars shown only while it scrolls.
  EXPECT_EQ(session.eval(main->id, "(innerWidth - document.documentElement.clientWidth) + ' ' + "
                                   "(innerHeight - document.documentElement.clientHeight)"),
            "12 12");
  EXPECT_EQ(
      session.eval(main->id, "var r = document.getElementById('btn_start').getBoundingClientRect(), "
                             "d = document.documentElement; r.right > d.clientWidth || r.bottom > d.clientHeight"),
      "true")
      << "Start test lies out of the view";
  screenshot(session, *main, "small_screen_scroll_bars.png");
}

TEST(GuiDesktop, TheWindowManagerCanNeitherResizeNorMaximiseTheWindows) {
  GuiSession session({.windowManager = true});
  ASSERT_TRUE(session.windowManagerRunning());
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  const std::string mainX = xWindow(session, "Quorvane 1.0");
  ASSERT_FALSE(mainX.empty());
  const std::string allowed = session.run({"xprop", "-id", mainX, "_NET_WM_ALLOWED_ACTIONS"}).out;
  EXPECT_NE(allowed.find("_NET_WM_ACTION_MOVE"), std::string::npos) << allowed;
  EXPECT_EQ(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
  EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;

  // Each request is followed by a move, which the manager does: once the window has moved, the
  // request before it has been dealt with. (A box's own title bar from the manager puts its
  // page below and right of the point asked for.)
  auto requestThenMove = [&](const std::string& window, const std::string& id, std::vector<std::string> request, int x,
                             int y) {
    int fromX = -1, fromY = -1;
    for (const auto& w : session.windows())
      if (w.id == id) fromX = w.x, fromY = w.y;
    request.insert(request.begin(), {"wmctrl", "-i", "-r", window});
    session.run(request);
    session.run({"wmctrl", "-i", "-r", window, "-e", "0," + std::to_string(x) + "," + std::to_string(y) + ",-1,-1"});
    return session.waitForWindow([&](const GuiWindow& w) {
      return w.id == id && (w.x != fromX || w.y != fromY) && w.x >= x && w.x <= x + 8 && w.y >= y && w.y <= y + 40;
    });
  };
  auto moved = requestThenMove(mainX, main->id, {"-e", "0,-1,-1,1000,700"}, 50, 40);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->width, 762);
  EXPECT_EQ(moved->height, 563);
  moved = requestThenMove(mainX, main->id, {"-b", "add,maximized_vert,maximized_horz"}, 60, 50);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->width, 762);
  EXPECT_EQ(moved->height, 563);
  const std::string geometry = session.run({"xdotool", "getwindowgeometry", mainX}).out;
  EXPECT_NE(geometry.find("Geometry: 762x563"), std::string::npos) << geometry;

  // A message box keeps its size too.
  session.eval(main->id, "window.external.CustomMsgBox('Bandwidth must be an integer value', 16); 0");
  auto box = session.waitForWindow(isMessage);
  ASSERT_TRUE(box);
  const std::string boxX = xWindow(session, "Quorvane");
  ASSERT_FALSE(boxX.empty());
  auto boxMoved = requestThenMove(boxX, box->id, {"-e", "0,-1,-1,900,600"}, 30, 20);
  ASSERT_TRUE(boxMoved);
  EXPECT_EQ(boxMoved->width, box->width);
  EXPECT_EQ(boxMoved->height, box->height);
  boxMoved = requestThenMove(boxX, box->id, {"-b", "add,maximized_vert,maximized_horz"}, 40, 30);
  ASSERT_TRUE(boxMoved);
  EXPECT_EQ(boxMoved->width, box->width);
  EXPECT_EQ(boxMoved->height, box->height);
}

TEST(GuiDesktop, SuperHMinimisesTheMainWindow) {
  GuiSession session({.windowManager = true});
  ASSERT_TRUE(session.windowManagerRunning());
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  const std::string mainX = xWindow(session, "Quorvane 1.0");
  ASSERT_FALSE(mainX.empty());
  session.run({"xdotool", "windowactivate", "--sync", mainX});
  session.run({"xdotool", "key", "super+h"});
  EXPECT_TRUE(session.waitUntil([&] {
    return session.run({"xprop", "-id", mainX, "WM_STATE"}).out.find("Iconic") != std::string::npos;
  })) << session.run({"xprop", "-id", mainX, "WM_STATE"}).out;
  const auto journal = session.journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "frame minimize"), journal.end());
}

TEST(GuiDesktop, TabGoesRoundThePageAndTheFrameButtonsWhichActFromTheKeyboard) {
  GuiSession session;
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  EXPECT_EQ(focusStop(session, main->id), "page");
  // The main page has 17 fields.
  expectTabRound(session, main->id, "a_1", {"Minimize", "Close"}, 40);
  for (int i = 0; i < 40 && focusStop(session, main->id) != "Close"; ++i) tabStops(session, main->id, "Tab", 1);
  ASSERT_EQ(focusStop(session, main->id), "Close");
  screenshot(session, *main, "close_button_focused.png");
  session.pointer({"key", "space"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(std::filesystem::exists(session.home() / "data.xml"));
}

TEST(GuiDesktop, AReportsTextCanBeSelectedAndCopiedAndTheProgramsPagesStayUnselectable) {
  GuiSession session;
  const auto report = session.folder() / "saved.qvr";
  std::ofstream(report) << "<html><body><h1>Quorvane Report for \"Example\"</h1>"
                           "<table><tr><td>IP address</td><td>192.0.2.7</td></tr></table></body></html>";
  ASSERT_TRUE(session.start({report.string()}));
  auto view = session.waitForWindow([](const GuiWindow& w) { return w.visible; });
  ASSERT_TRUE(view);
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.eval(view->id, "document.body.innerText.indexOf('192.0.2.7') >= 0") == "true"; }));
  EXPECT_EQ(session.eval(view->id, "getComputedStyle(document.documentElement).webkitUserSelect"), "text");
  ASSERT_TRUE(session.request("key " + view->id + " a ctrl"));
  ASSERT_TRUE(session.request("key " + view->id + " c ctrl"));
  std::string copied;
  EXPECT_TRUE(session.waitUntil([&] {
    copied = first(session.request("clipboard"));
    return copied.find("192.0.2.7") != std::string::npos;
  })) << copied;
  EXPECT_NE(copied.find("IP address"), std::string::npos) << copied;
  screenshot(session, *view, "report_view_selected.png");
  // The selected text has a menu, with Copy.
  auto popups = [&] { return std::atoi(first(session.request("popups")).c_str()); };
  const int textX =
      view->x + 6 +
      std::atoi(
          session.eval(view->id, "Math.round(document.querySelector('td').getBoundingClientRect().left + 10)").c_str());
  const int textY =
      view->y + 29 +
      std::atoi(
          session.eval(view->id, "Math.round(document.querySelector('td').getBoundingClientRect().top + 6)").c_str());
  session.pointer({"mousemove", std::to_string(textX), std::to_string(textY), "click", "3"});
  EXPECT_TRUE(session.waitUntil([&] { return popups() > 0; }, 5000));
  screenshot(session, *view, "report_view_copy_menu.png");
}

TEST(GuiDesktop, TheMainPagesTextCannotBeSelected) {
  GuiSession session;
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  EXPECT_EQ(session.eval(main->id, "getComputedStyle(document.documentElement).webkitUserSelect"), "none");
  ASSERT_TRUE(session.request("key " + main->id + " a ctrl"));
  ASSERT_TRUE(session.request("key " + main->id + " c ctrl"));
  EXPECT_EQ(session.eval(main->id, "String(getSelection()).indexOf('Select your CDN') < 0"), "true");
  EXPECT_EQ(first(session.request("clipboard")).find("Select your CDN"), std::string::npos);
}

// What a screen reader finds: the tree through AT-SPI, on a session bus of the test's own.
TEST(GuiDesktop, TheAccessibilityTreeNamesTheFramesButtonsAndThePagesFields) {
  GuiSession session({.accessibility = true});
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  std::string tree;
  auto has = [&tree](const std::string& line) { return tree.find(line + "\n") != std::string::npos; };
  EXPECT_TRUE(session.waitUntil(
      [&] {
        tree = session.run({"/usr/bin/python3", QV_ACCESSIBLE_TREE}, 20000).out + "\n";
        return has("push button\tClose") && has("push button\tMinimize") && has("push button\tStart test");
      },
      30000))
      << tree;
  EXPECT_TRUE(has("  frame\tQuorvane 1.0")) << tree;
  // The page's fields by their labels, its image buttons by their texts.
  for (const char* line :
       {"entry\tDNS name or IP", "combo box\tStream bandwidth:", "entry\tStream bandwidth in kbit/s",
        "push button\tChoose from the providers list", "push button\tChoose a streaming server of your own",
        "push button\tOpen report", "link\tOR specify streaming server parameters:"}) {
    EXPECT_TRUE(has(line)) << line;
  }
  // No image button, field or box without a name.
  for (const char* role : {"push button\t\n", "entry\t\n", "combo box\t\n", "check box\t\n"})
    EXPECT_EQ(tree.find(role), std::string::npos) << role << tree;
}

TEST(GuiDesktop, SpaceOnAPartTitleChoosesThatPart) {
  GuiSession session;
  ASSERT_TRUE(session.start({}));
  auto main = session.waitForWindow(isMain);
  ASSERT_TRUE(main);
  ASSERT_TRUE(
      session.waitUntil([&] { return session.eval(main->id, "document.body.getAttribute('data-enabled')") == "1"; }));
  // Tab through the page to the lower part's title, as the keyboard's user would (the page
  // keeps its focused element while the frame's buttons have the keyboard).
  // The engine takes keys one after the other: each Tab is waited for before the next.
  auto where = [&] {
    return first(session.request("focus " + main->id)) + " " + session.eval(main->id, "document.activeElement.id");
  };
  for (int i = 0; i < 60 && where() != "page a_2"; ++i) {
    const std::string before = where();
    ASSERT_TRUE(session.request("key " + main->id + " Tab"));
    ASSERT_TRUE(session.waitUntil([&] { return where() != before; }));
  }
  ASSERT_EQ(where(), "page a_2");
  ASSERT_TRUE(session.request("key " + main->id + " space"));
  EXPECT_TRUE(
      session.waitUntil([&] { return session.eval(main->id, "document.getElementById('DNS').disabled") == "false"; }));
  EXPECT_EQ(session.eval(main->id, "document.getElementById('a_2').classList.contains('active')"), "true");
  EXPECT_EQ(session.eval(main->id, "document.getElementById('btn_2').src.endsWith('btn_a.gif')"), "true");
  // And back to the providers list through the upper one.
  session.eval(main->id, "document.getElementById('a_1').focus(); 0");
  ASSERT_TRUE(session.request("key " + main->id + " space"));
  EXPECT_TRUE(
      session.waitUntil([&] { return session.eval(main->id, "document.getElementById('DNS').disabled") == "true"; }));
  EXPECT_EQ(session.eval(main->id, "document.scrollingElement.scrollTop"), "0");
}

}  // namespace
}  // namespace qv::test
