// What the windows do with a key press before the page sees it. Keys are GDK key values.
#pragma once

namespace qv::ui {

enum class KeyAction {
  Default,  // the page gets the key
  Discard,  // nobody does
  Escape,   // the dialog's Escape handling; the page does not get the key
  Enter,    // the dialog's Enter handling; the page does not get the key
  Print,    // print the page (only where printing is allowed)
};

// Function keys, the keyboard's browser keys and Ctrl+N never reach the page, nor Ctrl+P
// unless the dialog allows printing.
KeyAction filterKey(unsigned keyval, bool control, bool allowPrint);

// Super+H minimises a window that has a minimize button, as the desktop's own key does.
bool isMinimizeKey(unsigned keyval, bool super);

// F10 is taken out before any window sees it, so that it never opens a menu of the window.
bool isSystemMenuKey(unsigned keyval);

}  // namespace qv::ui
