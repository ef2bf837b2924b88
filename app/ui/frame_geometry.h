// Where the parts of a window's frame lie, in window coordinates (origin at the top-left
// corner), and which part a point falls on.
#pragma once

#include <optional>

namespace qv::ui {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Widths of the frame's left, top, right and bottom parts.
struct FrameMetrics {
  int left = 6, top = 0, right = 6, bottom = 4;
};

inline constexpr FrameMetrics kPlainMetrics{6, 0, 6, 4};
inline constexpr FrameMetrics kPopupMetrics{6, 29, 6, 4};  // the caption bar is 29 high
inline constexpr FrameMetrics kMainMetrics{6, 66, 6, 4};   // the header is 66 high

// The title buttons: 17 by 15, the popup's close 4 pixels left of the right edge piece and 6
// from the top, the main window's close 5 from the right and the top, its minimize 1 pixel left
// of the close.
Rect popupCloseButton(int windowWidth);
Rect mainCloseButton(int windowWidth);
Rect mainMinimizeButton(int windowWidth);

// Where the popup's title is written, in the coordinates of the caption strip (which starts
// after the left edge): from 7 to 7 pixels before the close button.
Rect popupTitleArea(int windowWidth);

enum class FrameHit { CloseButton, MinimizeButton, Caption, Border, Page, Outside };

FrameHit hitTest(const FrameMetrics& metrics, const std::optional<Rect>& close, const std::optional<Rect>& minimize,
                 int width, int height, int x, int y);

}  // namespace qv::ui
