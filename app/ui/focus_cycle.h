// Where Tab and Shift+Tab take the keyboard's focus in a window: through the page's fields, on
// through the frame's buttons in their order, and back to the page's first field (Shift+Tab the
// other way round). The page is entered at a field, where the focus shows, rather than as a
// whole.
#pragma once

#include <cstddef>
#include <optional>

namespace qv::ui {

// 0 when the key is no Tab, else +1 (Tab) or -1 (Shift+Tab). Keys are GDK key values.
int tabDirection(unsigned keyval, bool shift);

struct FocusStop {
  enum class Kind { PageFirst, PageLast, Button };
  Kind kind = Kind::PageFirst;
  std::size_t button = 0;  // for Kind::Button: its index in the frame's order
  bool operator==(const FocusStop&) const = default;
};

// The stop after `from` (a frame button's index, or nothing for the page, which the focus is
// leaving past its last field or before its first), in a window with `buttons` frame buttons.
FocusStop nextFocusStop(std::optional<std::size_t> from, bool forward, std::size_t buttons);

}  // namespace qv::ui
