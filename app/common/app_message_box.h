// Messages to the user with the caption "Quorvane". The core only says what to show; the front
// end that owns the screen decides how (a dialog in the GUI, a line on standard error in the
// command line).
#pragma once

#include <functional>
#include <string_view>

#include "qv/platform/types.h"

namespace qv {

inline constexpr int kMessageBoxPlain = 0;
inline constexpr int kMessageBoxStop = 16;  // an error
inline constexpr const char* kAppCaption = "Quorvane";

using MessageBoxPresenter = std::function<int(WindowHandle owner, std::string_view text, int style)>;

// Returns the button that closed the message (1, OK, for the command line's).
int AppMessageBox(WindowHandle owner, std::string_view text, int style);
void setMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace qv
