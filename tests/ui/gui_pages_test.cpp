// The program's windows and pages, driven for real: the main page, the ordered channel from
// page to program, the keys, test pages in small dialogs, and the frame under the pointer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "gui_driver.h"
#include "loopback_trap.h"

namespace qv::test {
namespace {

class GuiPages : public GuiDriver {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.start({}));
    findMainWindow();
  }
};

TEST_F(GuiPages, MainWindowShowsItsPageCentredWhenTheFirstLoadHasReportedItself) {
  EXPECT_EQ(main.width, 762);
  EXPECT_EQ(main.height, 563);
  EXPECT_EQ(main.x, (1280 - 762) / 2);
  EXPECT_EQ(main.y, (1024 - 563) / 2);
  EXPECT_EQ(main.title, "Quorvane 1.0");
  EXPECT_EQ(main.extra, "quorvane://app/main.html");
  EXPECT_EQ(journalOf({"call OnMainPageLoad"}).size(), 1u);
  // The page's script, style sheet and images came through the program's scheme.
  EXPECT_EQ(session.eval(main.id, "typeof SendCommand"), "function");
  EXPECT_EQ(session.eval(main.id, "getComputedStyle(document.body).backgroundImage.indexOf('bg_blue.gif') > 0"),
            "true");
  // (The end of the update changes an image of the page: wait for it to load again.)
  EXPECT_TRUE(session.waitUntil([&] {
    return session.eval(main.id, "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)") == "true";
  }));
  // With no update server the update ends at once, and the main page state follows.
  EXPECT_TRUE(session.waitUntil([&] {
    return session.request("state " + main.id).value_or(std::vector<std::string>{}) == std::vector<std::string>{"2"};
  }));
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  EXPECT_TRUE(session.request("screenshot " + main.id + " " + QV_SCREENSHOT_DIR + "/main_window.png"));
}

TEST_F(GuiPages, CommandsAndExternalCallsReachTheirHandlersInTheOrderThePageMadeThem) {
  session.eval(main.id, "SendCommand('|First,1,\"\",a b|'); window.external.CustomMsgBox(5, 16); "
                        "window.external.Probe('x', 2.5, 7); SendCommand('|Second,%41|'); "
                        "location.href = '|Third,%2017|'; 0");
  std::vector<std::string> expected{"command First [1] [] [a b]", "call CustomMsgBox int:5 int:16",
                                    "call Probe text:x other int:7", "command Second [%41]", "command Third [ 17]"};
  EXPECT_TRUE(session.waitUntil([&] {
    return journalOf({"command", "call C", "call P"}) == expected;
  })) << ::testing::PrintToString(journalOf({"command", "call"}));
  // A number where the text belongs shows nothing; the page stays where it was.
  auto all = session.windows();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const GuiWindow& w) { return w.kind == "message"; }), 0);
  EXPECT_EQ(session.windows().front().extra, "quorvane://app/main.html");

  // Text and a style show the program's message box, and the page waits for it.
  session.eval(main.id, "window.external.CustomMsgBox('Bandwidth must be an integer value', 16); "
                        "SendCommand('|AfterTheBox|'); 0");
  auto box = session.waitForWindow([](const GuiWindow& w) { return w.kind == "message" && w.visible; });
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Quorvane");
  EXPECT_EQ(box->extra, "Bandwidth must be an integer value");
  EXPECT_TRUE(journalOf({"command AfterTheBox"}).empty());
  ASSERT_TRUE(session.request("respond " + box->id + " 1"));
  EXPECT_TRUE(session.waitUntil([&] { return journalOf({"command AfterTheBox"}).size() == 1; }));
}

TEST_F(GuiPages, FunctionKeysBrowserKeysAndCtrlNNeverReachThePage) {
  session.eval(main.id, "window.seen = []; document.addEventListener('keydown', e => seen.push(e.key)); 0");
  for (const char* key : {"F5", "F1", "F10", "F12", "Back", "Forward", "Refresh", "HomePage", "Search"})
    session.request(std::string("key ") + main.id + " " + key);
  session.request("key " + main.id + " n ctrl");
  session.request("key " + main.id + " p ctrl");
  session.request("key " + main.id + " a");  // an ordinary key still arrives, after all the others
  EXPECT_TRUE(session.waitUntil([&] { return session.eval(main.id, "JSON.stringify(seen)") == "[\"a\"]"; }))
      << session.eval(main.id, "JSON.stringify(seen)");
  EXPECT_EQ(session.windows().size(), 1u);
  EXPECT_EQ(session.windows().front().extra, "quorvane://app/main.html");
  EXPECT_FALSE(session.waitForExit(0));
}

TEST_F(GuiPages, APageThatNeverCompletesStaysInvisible) {
  ASSERT_TRUE(session.request("dialog stall.html Waiting"));
  auto waiting = session.waitForWindow([](const GuiWindow& w) { return w.title == "Waiting"; });
  ASSERT_TRUE(waiting);
  // Its page has begun (the empty document before it is complete) and waits for the image.
  EXPECT_TRUE(session.waitUntil([&] { return session.eval(waiting->id, "document.readyState") == "interactive"; }));
  usleep(1500 * 1000);
  for (const auto& w : session.windows())
    if (w.id == waiting->id) {
      EXPECT_FALSE(w.visible);
    }
  // Closed while invisible, it ends without ever having shown.
  ASSERT_TRUE(session.request("close " + waiting->id));
  EXPECT_TRUE(session.waitUntil([&] { return !journalOf({"test dialog ended 2"}).empty(); }));
}

TEST_F(GuiPages, ALongTitleIsCutWithAnEllipsisAndATitleChangeIsDrawnAtOnce) {
  const std::string longTitle(120, 'W');
  ASSERT_TRUE(session.request("dialog plain.html " + longTitle));
  auto dialog = session.waitForWindow([&](const GuiWindow& w) { return w.title == longTitle && w.visible; });
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(session.waitUntil([&] {
    return session.request("frame " + dialog->id).value_or(std::vector<std::string>{""})[0].ends_with("cut=1");
  }));
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  session.request("screenshot " + dialog->id + " " + QV_SCREENSHOT_DIR + "/long_title.png");
  session.request("title " + dialog->id + " Short");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.request("frame " + dialog->id).value_or(std::vector<std::string>{""})[0].ends_with("cut=0");
  }));
}

TEST_F(GuiPages, TheEditMenuShowsInTextFieldsOnly) {
  ASSERT_TRUE(session.request("dialog plain.html Menus"));
  auto dialog = session.waitForWindow([](const GuiWindow& w) { return w.title == "Menus" && w.visible; });
  ASSERT_TRUE(dialog);
  auto popups = [&] {
    auto answer = session.request("popups");
    return answer && !answer->empty() ? std::atoi((*answer)[0].c_str()) : -1;
  };
  const int left = 6, top = 29;  // the small dialog's frame
  const int fieldX = dialog->x + left +
                     std::atoi(session.eval(dialog->id, "Math.round(field.getBoundingClientRect().left + 20)").c_str());
  const int fieldY = dialog->y + top +
                     std::atoi(session.eval(dialog->id, "Math.round(field.getBoundingClientRect().top + 5)").c_str());
  session.pointer({"mousemove", std::to_string(dialog->x + 200), std::to_string(dialog->y + 300), "click", "3"});
  EXPECT_FALSE(session.waitUntil([&] { return popups() > 0; }, 1000));
  session.pointer({"mousemove", std::to_string(fieldX), std::to_string(fieldY), "click", "3"});
  EXPECT_TRUE(session.waitUntil([&] { return popups() > 0; }, 5000));
}

// Script in a page's markup does not run: neither a script element's text nor a handler
// attribute, in a page as it is served nor in markup a page adds later. The program's own script
// files still do.
TEST_F(GuiPages, ScriptInAPagesMarkupDoesNotRun) {
  ASSERT_TRUE(session.request("dialog inline_script.html Inline"));
  auto dialog = session.waitForWindow([](const GuiWindow& w) { return w.title == "Inline" && w.visible; });
  ASSERT_TRUE(dialog);
  EXPECT_EQ(session.eval(dialog->id, "typeof SendCommand"), "function") << "the page's script file ran";
  EXPECT_EQ(session.eval(dialog->id, "document.getElementById('picture').complete"), "true");
  EXPECT_EQ(session.eval(dialog->id, "String(document.documentElement.getAttribute('data-ran'))"), "null");

  session.eval(
      main.id,
      "document.body.insertAdjacentHTML('beforeend', '<img id=\"late\" src=\"spacer.gif\" "
      "onload=\"document.body.setAttribute(\\'data-ran\\', \\'handler\\')\">'); "
      "var s = document.createElement('script'); s.textContent = \"document.body.setAttribute('data-ran', 'script')\"; "
      "document.head.appendChild(s); 0");
  EXPECT_TRUE(
      session.waitUntil([&] { return session.eval(main.id, "document.getElementById('late').complete") == "true"; }));
  usleep(300 * 1000);
  EXPECT_EQ(session.eval(main.id, "String(document.body.getAttribute('data-ran'))"), "null");
}

TEST_F(GuiPages, NothingOutsideTheProgramsResourcesLoads) {
  LoopbackTrap trap;
  ASSERT_TRUE(trap.ok());
  const std::string outside = trap.url();
  session.eval(main.id, "var i = new Image(); i.src = '" + outside +
                            "i.png'; document.body.appendChild(i); "
                            "fetch('" +
                            outside +
                            "f').catch(() => 0); "
                            "var f = document.createElement('iframe'); f.src = '" +
                            outside +
                            "frame'; document.body.appendChild(f); "
                            "var s = document.createElement('script'); s.src = '" +
                            outside + "s.js'; document.head.appendChild(s); 0");
  session.eval(main.id, "location.href = '" + outside + "away'; 0");
  EXPECT_FALSE(trap.reachedWithin(2000)) << "a page reached " << outside;
  // Navigation inside the program's own scheme has ended too, once the page has loaded.
  session.eval(main.id, "location.href = 'blank.html'; 0");
  usleep(500 * 1000);
  EXPECT_EQ(session.windows().front().extra, "quorvane://app/main.html");
}

TEST_F(GuiPages, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
  const int closeX = main.x + main.width - 14, closeY = main.y + 12;
  const std::string frame = "frame " + main.id;
  auto looks = [&] { return session.request(frame).value_or(std::vector<std::string>{""})[0]; };
  session.pointer({"mousemove", std::to_string(closeX), std::to_string(closeY)});
  session.pointer({"mousemove", std::to_string(closeX + 1), std::to_string(closeY)});
  EXPECT_TRUE(looks().starts_with("close=hot")) << looks();
  session.pointer({"mousedown", "1"});
  EXPECT_TRUE(looks().starts_with("close=pressed")) << looks();
  // Away along the title strip and released there: nothing.
  session.pointer({"mousemove", std::to_string(main.x + 300), std::to_string(closeY)});
  EXPECT_TRUE(looks().starts_with("close=normal")) << looks();
  session.pointer({"mouseup", "1"});
  EXPECT_FALSE(session.waitForExit(500));
  // Pressed, out of the frame onto the page and back: the press is forgotten.
  session.pointer({"mousemove", std::to_string(closeX), std::to_string(closeY), "mousedown", "1"});
  session.pointer({"mousemove", std::to_string(main.x + 300), std::to_string(main.y + 200)});
  session.pointer({"mousemove", std::to_string(closeX), std::to_string(closeY), "mouseup", "1"});
  EXPECT_FALSE(session.waitForExit(500));
  // Pressed, away within the frame and back before the release: it closes.
  session.pointer({"mousedown", "1"});
  session.pointer({"mousemove", std::to_string(main.x + 300), std::to_string(closeY)});
  session.pointer({"mousemove", std::to_string(closeX), std::to_string(closeY)});
  EXPECT_TRUE(looks().starts_with("close=pressed")) << looks();
  session.pointer({"mouseup", "1"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(std::filesystem::exists(session.home() / "data.xml"));
}

TEST_F(GuiPages, TheTitleStripDragsTheWindowAndTheEdgesDoNot) {
  session.pointer({"mousemove", std::to_string(main.x + 300), std::to_string(main.y + 30), "mousedown", "1"});
  session.pointer({"mousemove", std::to_string(main.x + 320), std::to_string(main.y + 40)});
  session.pointer({"mousemove", std::to_string(main.x + 340), std::to_string(main.y + 50), "mouseup", "1"});
  auto moved = session.waitForWindow([&](const GuiWindow& w) { return w.kind == "main" && w.x == main.x + 40; }, 3000);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->y, main.y + 20);
  session.pointer({"mousemove", std::to_string(moved->x + 2), std::to_string(moved->y + 300), "mousedown", "1"});
  session.pointer({"mousemove", std::to_string(moved->x + 60), std::to_string(moved->y + 320), "mouseup", "1"});
  session.pointer({"mousemove", std::to_string(moved->x + 300), std::to_string(moved->y + 30), "click", "3"});
  auto after = session.windows();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].x, moved->x);
  EXPECT_EQ(after[0].width, 762);
}

}  // namespace
}  // namespace qv::test
