// Where a fixed-size window goes on a screen: its design size when that fits the work area, else
// cut to the work area at its top-left corner, so that no part lies off the screen; the page then
// scrolls instead of being cut.
#pragma once

#include <string>

#include "frame_geometry.h"

namespace qv::ui {

struct WindowFit {
  int width = 0;
  int height = 0;
  bool cut = false;  // smaller than the design: the page must scroll
};

// All in logical pixels; a work area of no size (unknown) leaves the design size.
WindowFit fitWindow(int width, int height, const Rect& workArea);

// For a cut window: the page keeps the size it has in the whole window, and scrolls, so that its
// lines do not wrap anew and nothing of it is out of reach.
std::string scrolledPageStyle(int pageWidth, int pageHeight);

}  // namespace qv::ui
