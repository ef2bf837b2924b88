#include <gtest/gtest.h>

#include "frame_buttons.h"
#include "frame_geometry.h"
#include "window_fit.h"

namespace qv::ui {
namespace {

TEST(FrameGeometry, ButtonsSitWhereTheFramesDrawThem) {
  const Rect popupClose = popupCloseButton(655);
  EXPECT_EQ(popupClose.left, 628);
  EXPECT_EQ(popupClose.top, 6);
  EXPECT_EQ(popupClose.right, 645);
  EXPECT_EQ(popupClose.bottom, 21);
  const Rect mainClose = mainCloseButton(762);
  EXPECT_EQ(mainClose.left, 740);
  EXPECT_EQ(mainClose.right, 757);
  EXPECT_EQ(mainClose.top, 5);
  EXPECT_EQ(mainClose.bottom, 20);
  const Rect minimize = mainMinimizeButton(762);
  EXPECT_EQ(minimize.left, 722);
  EXPECT_EQ(minimize.right, 739);
  // The title runs from 7 into the strip to 7 before the close button.
  const Rect title = popupTitleArea(655);
  EXPECT_EQ(title.left, 7);
  EXPECT_EQ(title.right, 628 - 6 - 7);
}

TEST(FrameGeometry, PointsFallOnTheirParts) {
  const int w = 762, h = 563;
  const auto close = mainCloseButton(w);
  const auto minimize = mainMinimizeButton(w);
  struct Case {
    int x, y;
    FrameHit hit;
  } cases[] = {
      {745, 10, FrameHit::CloseButton}, {725, 10, FrameHit::MinimizeButton}, {300, 30, FrameHit::Caption},
      {6, 0, FrameHit::Caption},        {755, 65, FrameHit::Caption},        {3, 30, FrameHit::Border},
      {758, 300, FrameHit::Border},     {300, 560, FrameHit::Border},        {300, 66, FrameHit::Page},
      {6, 558, FrameHit::Page},         {-1, 10, FrameHit::Outside},         {762, 10, FrameHit::Outside},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hitTest(kMainMetrics, close, minimize, w, h, c.x, c.y), c.hit) << c.x << "," << c.y;
  // Without buttons their places are caption.
  EXPECT_EQ(hitTest(kPopupMetrics, std::nullopt, std::nullopt, 655, 592, 640, 10), FrameHit::Caption);
  EXPECT_EQ(hitTest(kPlainMetrics, std::nullopt, std::nullopt, 300, 200, 100, 0), FrameHit::Page);
}

TEST(FrameButtons, CloseActsOnlyOnAReleaseOverTheButtonPressed) {
  FrameButtons b(true, true);
  EXPECT_EQ(b.press(FrameHit::CloseButton), FrameAction::None);
  EXPECT_EQ(b.closeLook(), ButtonLook::Pressed);
  b.move(FrameHit::Caption, true);
  EXPECT_EQ(b.closeLook(), ButtonLook::Normal);
  EXPECT_EQ(b.release(FrameHit::Caption), FrameAction::None);

  // Back onto the button before releasing: pressed again, and the release closes.
  b.press(FrameHit::CloseButton);
  b.move(FrameHit::Caption, true);
  b.move(FrameHit::CloseButton, true);
  EXPECT_EQ(b.closeLook(), ButtonLook::Pressed);
  EXPECT_EQ(b.release(FrameHit::CloseButton), FrameAction::Close);

  // Leaving the frame forgets the press.
  b.press(FrameHit::CloseButton);
  b.leave();
  EXPECT_EQ(b.pressed(), FrameButtons::None);
  EXPECT_EQ(b.release(FrameHit::CloseButton), FrameAction::None);

  // A press on one button released over the other does neither.
  b.press(FrameHit::MinimizeButton);
  EXPECT_EQ(b.release(FrameHit::CloseButton), FrameAction::None);
  b.press(FrameHit::MinimizeButton);
  EXPECT_EQ(b.release(FrameHit::MinimizeButton), FrameAction::Minimize);
}

TEST(FrameButtons, LooksFollowThePointer) {
  FrameButtons b(true, true);
  b.move(FrameHit::CloseButton, false);
  EXPECT_EQ(b.closeLook(), ButtonLook::Hot);
  EXPECT_EQ(b.minimizeLook(), ButtonLook::Normal);
  b.move(FrameHit::MinimizeButton, false);
  EXPECT_EQ(b.closeLook(), ButtonLook::Normal);
  EXPECT_EQ(b.minimizeLook(), ButtonLook::Hot);
  // Held down for the title strip: the button it passes keeps its look.
  b.press(FrameHit::Caption);
  b.move(FrameHit::CloseButton, true);
  EXPECT_EQ(b.closeLook(), ButtonLook::Normal);
  b.leave();
  EXPECT_EQ(b.minimizeLook(), ButtonLook::Normal);
}

TEST(FrameButtons, PressesStartDragsOnlyOnTheTitleStrip) {
  FrameButtons popup(true, false);
  EXPECT_EQ(popup.press(FrameHit::Caption), FrameAction::Drag);
  EXPECT_EQ(popup.press(FrameHit::Border), FrameAction::None);
  // A frame without a minimize button takes nothing from a press there.
  EXPECT_EQ(popup.press(FrameHit::MinimizeButton), FrameAction::None);
  EXPECT_EQ(popup.release(FrameHit::MinimizeButton), FrameAction::None);
}

TEST(WindowFit, TheDesignSizeWhereItFitsTheWorkAreaElseCutAndScrolled) {
  struct Case {
    Rect workArea;
    int width, height;
    bool cut;
  } cases[] = {
      {{0, 0, 1280, 1024}, 762, 563, false},  // fits
      {{0, 0, 762, 563}, 762, 563, false},    // exactly
      {{0, 0, 640, 512}, 640, 512, true},     // a 1280 x 1024 screen at scale 2
      {{0, 27, 1024, 600}, 762, 563, false},  // a panel at the top leaves room enough
      {{0, 27, 1024, 500}, 762, 473, true},   // only the height is cut
      {{0, 0, 700, 900}, 700, 563, true},     // only the width is cut
      {{0, 0, 0, 0}, 762, 563, false},        // unknown work area: the design size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.workArea.right << "x" << c.workArea.bottom);
    const WindowFit fit = fitWindow(762, 563, c.workArea);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.cut, c.cut);
  }
  const std::string style = scrolledPageStyle(750, 493);
  EXPECT_TRUE(style.starts_with("html { overflow: auto !important; min-width: 750px; min-height: 493px; }\n")) << style;
  EXPECT_NE(style.find("::-webkit-scrollbar { width: 12px; height: 12px;"), std::string::npos)
      << "bars that stay shown";
}

}  // namespace
}  // namespace qv::ui
