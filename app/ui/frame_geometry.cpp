#include "frame_geometry.h"

namespace qv::ui {
namespace {
constexpr int kButtonWidth = 17;
constexpr int kButtonHeight = 15;
}  // namespace

Rect popupCloseButton(int w) { return {w - 27, 6, w - 27 + kButtonWidth, 6 + kButtonHeight}; }
Rect mainCloseButton(int w) { return {w - 22, 5, w - 22 + kButtonWidth, 5 + kButtonHeight}; }
Rect mainMinimizeButton(int w) { return {w - 40, 5, w - 40 + kButtonWidth, 5 + kButtonHeight}; }

Rect popupTitleArea(int w) {
  const Rect close = popupCloseButton(w);
  return {7, 0, close.left - kPopupMetrics.left - 7, kPopupMetrics.top};
}

FrameHit hitTest(const FrameMetrics& m, const std::optional<Rect>& close, const std::optional<Rect>& minimize, int w,
                 int h, int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return FrameHit::Outside;
  if (close && close->contains(x, y)) return FrameHit::CloseButton;
  if (minimize && minimize->contains(x, y)) return FrameHit::MinimizeButton;
  if (x >= m.left && x < w - m.right && y < m.top) return FrameHit::Caption;
  if (x >= m.left && x < w - m.right && y >= m.top && y < h - m.bottom) return FrameHit::Page;
  return FrameHit::Border;
}

}  // namespace qv::ui
