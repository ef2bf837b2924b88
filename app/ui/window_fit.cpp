#include "window_fit.h"

#include <algorithm>

namespace qv::ui {

WindowFit fitWindow(int width, int height, const Rect& workArea) {
  WindowFit fit{width, height, false};
  if (workArea.width() <= 0 || workArea.height() <= 0) return fit;
  fit.width = std::min(width, workArea.width());
  fit.height = std::min(height, workArea.height());
  fit.cut = fit.width != width || fit.height != height;
  return fit;
}

std::string scrolledPageStyle(int pageWidth, int pageHeight) {
  return "html { overflow: auto !important; min-width: " + std::to_string(pageWidth) +
         "px; min-height: " + std::to_string(pageHeight) + "px; }\n";
}

}  // namespace qv::ui
