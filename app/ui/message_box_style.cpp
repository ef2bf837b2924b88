#include "message_box_style.h"

namespace qv::ui {

MessageBoxStyle messageBoxStyle(MessageBoxStyleWord style) {
  MessageBoxStyle result;
  switch (style & 0xF) {
    case 1: result.buttons = {IDOK, IDCANCEL}; break;
    case 2: result.buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case 3: result.buttons = {IDYES, IDNO, IDCANCEL}; break;
    case 4: result.buttons = {IDYES, IDNO}; break;
    case 5: result.buttons = {IDRETRY, IDCANCEL}; break;
    default: result.buttons = {IDOK}; break;
  }
  result.closeCode = result.buttons.size() == 1 ? result.buttons.front() : IDCANCEL;
  switch (style & 0xF0) {
    case 0x10: result.icon = MessageIcon::Stop; break;
    case 0x20: result.icon = MessageIcon::Question; break;
    case 0x30: result.icon = MessageIcon::Warning; break;
    case 0x40: result.icon = MessageIcon::Information; break;
    default: break;
  }
  return result;
}

const char* messageIconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return "dialog-error";
    case MessageIcon::Question: return "dialog-question";
    case MessageIcon::Warning: return "dialog-warning";
    case MessageIcon::Information: return "dialog-information";
    case MessageIcon::None: break;
  }
  return "";
}

}  // namespace qv::ui
