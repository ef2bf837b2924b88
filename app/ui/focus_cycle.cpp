#include "focus_cycle.h"

#include <gdk/gdkkeysyms.h>

namespace qv::ui {

int tabDirection(unsigned keyval, bool shift) {
  // X gives Shift+Tab as ISO_Left_Tab, with or without the shift state.
  if (keyval == GDK_KEY_ISO_Left_Tab) return -1;
  if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab) return shift ? -1 : 1;
  return 0;
}

FocusStop nextFocusStop(std::optional<std::size_t> from, bool forward, std::size_t buttons) {
  using Kind = FocusStop::Kind;
  const FocusStop first{Kind::PageFirst, 0}, last{Kind::PageLast, 0};
  if (!from) {
    // Leaving the page: onto the frame's buttons, or straight round to the page's other end.
    if (buttons == 0) return forward ? first : last;
    return {Kind::Button, forward ? 0 : buttons - 1};
  }
  if (forward) return *from + 1 < buttons ? FocusStop{Kind::Button, *from + 1} : first;
  return *from > 0 ? FocusStop{Kind::Button, *from - 1} : last;
}

}  // namespace qv::ui
