// Messages to the user with the caption "Quorvane". The core only says what to show; the front
// end that owns the screen decides how (a dialog in the GUI, a line on standard error in the
// command line).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "qv/platform/types.h"

namespace qv {

inline constexpr const char* kAppCaption = "Quorvane";

// The style word of a message: the low four bits choose the buttons, the next four the icon. The
// program itself uses these two; pages may pass others through CustomMsgBox.
using MessageBoxStyleWord = std::uint32_t;
inline constexpr MessageBoxStyleWord MB_OK = 0x0;
inline constexpr MessageBoxStyleWord MB_ICONSTOP = 0x10;  // an error

// The codes of the buttons that close a message.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

using MessageBoxPresenter = std::function<int(WindowHandle owner, std::string_view text, MessageBoxStyleWord style)>;

// Returns the button that closed the message (IDOK for the command line's).
int AppMessageBox(WindowHandle owner, std::string_view text, MessageBoxStyleWord style);
void setMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace qv
