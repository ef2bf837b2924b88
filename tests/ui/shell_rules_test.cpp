// The front end's small rules: keys, message box styles, start-up checks, addresses and the
// pages' host style.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "focus_cycle.h"
#include "host_flags.h"
#include "key_filter.h"
#include "message_box_style.h"
#include "resource_address.h"
#include "startup_checks.h"

namespace qv::ui {
namespace {

TEST(KeyFilter, KeepsThePageFromRefreshingNavigatingAndPrinting) {
  struct Case {
    unsigned key;
    bool control;
    bool allowPrint;
    KeyAction action;
  } cases[] = {
      {GDK_KEY_F1, false, false, KeyAction::Discard},        {GDK_KEY_F5, false, false, KeyAction::Discard},
      {GDK_KEY_F24, false, false, KeyAction::Discard},       {GDK_KEY_Back, false, false, KeyAction::Discard},
      {GDK_KEY_Forward, false, false, KeyAction::Discard},   {GDK_KEY_Refresh, false, false, KeyAction::Discard},
      {GDK_KEY_Stop, false, false, KeyAction::Discard},      {GDK_KEY_Search, false, false, KeyAction::Discard},
      {GDK_KEY_Favorites, false, false, KeyAction::Discard}, {GDK_KEY_HomePage, false, false, KeyAction::Discard},
      {GDK_KEY_Escape, false, false, KeyAction::Escape},     {GDK_KEY_Return, false, false, KeyAction::Enter},
      {GDK_KEY_KP_Enter, false, false, KeyAction::Enter},    {GDK_KEY_n, true, false, KeyAction::Discard},
      {GDK_KEY_N, true, false, KeyAction::Discard},          {GDK_KEY_n, false, false, KeyAction::Default},
      {GDK_KEY_p, true, false, KeyAction::Discard},          {GDK_KEY_p, true, true, KeyAction::Print},
      {GDK_KEY_p, false, true, KeyAction::Default},          {GDK_KEY_a, true, false, KeyAction::Default},
      {GDK_KEY_Tab, false, false, KeyAction::Default},       {GDK_KEY_BackSpace, false, false, KeyAction::Default},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filterKey(c.key, c.control, c.allowPrint), c.action) << std::hex << c.key << " ctrl " << c.control;
  EXPECT_TRUE(isSystemMenuKey(GDK_KEY_F10));
  EXPECT_FALSE(isSystemMenuKey(GDK_KEY_F9));
}

TEST(KeyFilter, SuperHMinimises) {
  EXPECT_TRUE(isMinimizeKey(GDK_KEY_h, true));
  EXPECT_TRUE(isMinimizeKey(GDK_KEY_H, true));
  EXPECT_FALSE(isMinimizeKey(GDK_KEY_h, false));
  EXPECT_FALSE(isMinimizeKey(GDK_KEY_m, true));
}

TEST(FocusCycle, TabGoesFromThePageOverTheFrameButtonsAndBackToThePage) {
  using Kind = FocusStop::Kind;
  const FocusStop first{Kind::PageFirst, 0}, last{Kind::PageLast, 0};
  auto button = [](std::size_t i) { return FocusStop{Kind::Button, i}; };
  struct Case {
    std::optional<std::size_t> from;
    bool forward;
    std::size_t buttons;
    FocusStop to;
  } cases[] = {
      {std::nullopt, true, 2, button(0)},
      {0, true, 2, button(1)},
      {1, true, 2, first},
      {std::nullopt, false, 2, button(1)},
      {1, false, 2, button(0)},
      {0, false, 2, last},
      {std::nullopt, true, 1, button(0)},
      {0, true, 1, first},
      {0, false, 1, last},
      // No frame buttons: straight round to the page's other end.
      {std::nullopt, true, 0, first},
      {std::nullopt, false, 0, last},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nextFocusStop(c.from, c.forward, c.buttons), c.to)
        << (c.from ? std::to_string(*c.from) : "page") << (c.forward ? " forward" : " back") << " of " << c.buttons;
  EXPECT_EQ(tabDirection(GDK_KEY_Tab, false), 1);
  EXPECT_EQ(tabDirection(GDK_KEY_Tab, true), -1);
  EXPECT_EQ(tabDirection(GDK_KEY_ISO_Left_Tab, true), -1);
  EXPECT_EQ(tabDirection(GDK_KEY_KP_Tab, false), 1);
  EXPECT_EQ(tabDirection(GDK_KEY_space, false), 0);
}

TEST(MessageBoxStyle, ButtonsAndIconsFromTheStyleWord) {
  const auto plain = messageBoxStyle(0);
  EXPECT_EQ(plain.icon, MessageIcon::None);
  EXPECT_EQ(plain.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(plain.closeCode, IDOK);
  const auto stop = messageBoxStyle(16);
  EXPECT_EQ(stop.icon, MessageIcon::Stop);
  EXPECT_EQ(stop.buttons, std::vector<int>{IDOK});
  const auto question = messageBoxStyle(0x24);
  EXPECT_EQ(question.icon, MessageIcon::Question);
  EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(question.closeCode, IDCANCEL);
  EXPECT_EQ(messageBoxStyle(0x31).buttons, (std::vector<int>{IDOK, IDCANCEL}));
  EXPECT_EQ(messageBoxStyle(0x31).icon, MessageIcon::Warning);
  EXPECT_EQ(messageBoxStyle(0x42).buttons, (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
  EXPECT_EQ(messageBoxStyle(0x43).buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(messageBoxStyle(0x05).buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
  // Unknown bits give the plain box.
  EXPECT_EQ(messageBoxStyle(0x7F).icon, MessageIcon::None);
  EXPECT_EQ(messageBoxStyle(0x7F).buttons, std::vector<int>{IDOK});
}

TEST(MessageBoxStyle, EachIconHasItsThemeName) {
  EXPECT_STREQ(messageIconName(messageBoxStyle(0x10).icon), "dialog-error");
  EXPECT_STREQ(messageIconName(messageBoxStyle(0x20).icon), "dialog-question");
  EXPECT_STREQ(messageIconName(messageBoxStyle(0x30).icon), "dialog-warning");
  EXPECT_STREQ(messageIconName(messageBoxStyle(0x40).icon), "dialog-information");
  EXPECT_STREQ(messageIconName(messageBoxStyle(0x00).icon), "");
}

TEST(StartupChecks, EngineVersion) {
  EXPECT_FALSE(engineRecentEnough(2, 38));
  EXPECT_FALSE(engineRecentEnough(1, 99));
  EXPECT_TRUE(engineRecentEnough(2, 40));
  EXPECT_TRUE(engineRecentEnough(2, 50));
  EXPECT_TRUE(engineRecentEnough(3, 0));
}

TEST(StartupChecks, ReportFileOfTheCommandLine) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(reportFileArgument(Args{}), "");
  EXPECT_EQ(reportFileArgument(Args{"run.qvr"}), "run.qvr");
  EXPECT_EQ(reportFileArgument(Args{"-x", "/tmp/a b.qvr", "more"}), "/tmp/a b.qvr");
  EXPECT_EQ(reportFileArgument(Args{"--", "-odd.qvr"}), "-odd.qvr");
  EXPECT_EQ(reportFileArgument(Args{"--verbose"}), "");
}

TEST(ResourceAddress, OnlyBareNamesOfTheProgramsOwnScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"quorvane://app/main.html", "main.html"},
      {"quorvane://app/common.js?x=1", "common.js"},
      {"quorvane://app/btn_start.gif#a", "btn_start.gif"},
      {"quorvane://app/", nullptr},
      {"quorvane://app/../secret", nullptr},
      {"quorvane://app/.hidden", nullptr},
      {"quorvane://app/a/b.gif", nullptr},
      {"quorvane://app/%2e%2e", nullptr},
      {"quorvane://other/main.html", nullptr},
      {"file:///etc/passwd", nullptr},
      {"http://127.0.0.1/main.html", nullptr},
      {"quorvane://app/header@2x.png", "header@2x.png"},
      {"quorvane://app/@/x.gif", nullptr},
  };
  for (const auto& [address, name] : cases) {
    const auto found = resourceNameOf(address);
    if (name) {
      ASSERT_TRUE(found.has_value()) << address;
      EXPECT_EQ(*found, name);
    } else {
      EXPECT_FALSE(found.has_value()) << address;
    }
  }
  EXPECT_TRUE(isOwnAddress("quorvane://app/main.html"));
  EXPECT_FALSE(isOwnAddress("about:blank"));
  EXPECT_EQ(mimeTypeFor("main.html"), "text/html");
  EXPECT_EQ(mimeTypeFor("common.js"), "text/javascript");
  EXPECT_EQ(mimeTypeFor("bg_blue.gif"), "image/gif");
  EXPECT_EQ(mimeTypeFor("README"), "application/octet-stream");
}

TEST(HostFlags, EveryPageButTheReportsKeepsStill) {
  const std::string dialog = hostStyleSheet(kHostDefaults | kHostAdded);
  EXPECT_NE(dialog.find("overflow: hidden"), std::string::npos);
  EXPECT_NE(dialog.find("user-select: none"), std::string::npos);
  const std::string report = hostStyleSheet((kHostDefaults | kHostAdded) & ~kHostNoScrollBars);
  EXPECT_EQ(report.find("overflow"), std::string::npos);
}

}  // namespace
}  // namespace qv::ui
