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
  // Scroll bars of the page's own look, shown all the time: the engine's overlay bars show only
  // while the page scrolls, so nothing would tell that part of it is out of view.
  return "html { overflow: auto !important; min-width: " + std::to_string(pageWidth) +
         "px; min-height: " + std::to_string(pageHeight) +
         "px; }\n"
         "::-webkit-scrollbar { width: 12px; height: 12px; background: #DCE6F2; }\n"
         "::-webkit-scrollbar-thumb { background: #8DA6C6; border: 2px solid #DCE6F2; border-radius: 6px; }\n"
         "::-webkit-scrollbar-corner { background: #DCE6F2; }\n";
}

}  // namespace qv::ui
