#include "key_filter.h"

#include <gdk/gdkkeysyms.h>

namespace qv::ui {

KeyAction filterKey(unsigned keyval, bool control, bool allowPrint) {
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return KeyAction::Discard;
  switch (keyval) {
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_Refresh:
    case GDK_KEY_Stop:
    case GDK_KEY_Search:
    case GDK_KEY_Favorites:
    case GDK_KEY_HomePage: return KeyAction::Discard;
    case GDK_KEY_Escape: return KeyAction::Escape;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return KeyAction::Enter;
    default: break;
  }
  if (control && (keyval == GDK_KEY_n || keyval == GDK_KEY_N)) return KeyAction::Discard;
  if (control && (keyval == GDK_KEY_p || keyval == GDK_KEY_P))
    return allowPrint ? KeyAction::Print : KeyAction::Discard;
  return KeyAction::Default;
}

bool isMinimizeKey(unsigned keyval, bool super) { return super && (keyval == GDK_KEY_h || keyval == GDK_KEY_H); }

bool isSystemMenuKey(unsigned keyval) { return keyval == GDK_KEY_F10; }

}  // namespace qv::ui
