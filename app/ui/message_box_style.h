// The style words that message boxes take (the program uses 0 and 16; pages may pass others
// through CustomMsgBox), and the codes of the buttons that close them.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::ui {

inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_ICONSTOP = 0x10;

inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

enum class MessageIcon { None, Stop, Question, Warning, Information };

struct MessageBoxStyle {
  MessageIcon icon = MessageIcon::None;
  std::vector<int> buttons;  // button codes, left to right
  int closeCode = IDOK;      // what closing the box without a button gives
};

// The low four bits choose the buttons, the next four the icon; unknown values give OK and no icon.
MessageBoxStyle messageBoxStyle(std::uint32_t style);

// The icon theme's name for the icon (the freedesktop names every theme has); empty for none.
const char* messageIconName(MessageIcon icon);

}  // namespace qv::ui
