// What a message's style word (common/app_message_box.h) asks the desktop's box to show.
#pragma once

#include <vector>

#include "common/app_message_box.h"

namespace qv::ui {

enum class MessageIcon { None, Stop, Question, Warning, Information };

struct MessageBoxStyle {
  MessageIcon icon = MessageIcon::None;
  std::vector<int> buttons;  // button codes, left to right
  int closeCode = IDOK;      // what closing the box without a button gives
};

// The low four bits choose the buttons, the next four the icon; unknown values give OK and no icon.
MessageBoxStyle messageBoxStyle(MessageBoxStyleWord style);

// The icon theme's name for the icon (the freedesktop names every theme has); empty for none.
const char* messageIconName(MessageIcon icon);

}  // namespace qv::ui
