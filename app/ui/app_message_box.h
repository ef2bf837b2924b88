// The program's message box: modal, titled "Quorvane", over the given window or none.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

namespace qv::ui {

inline constexpr const char* kProductCaption = "Quorvane";

// Returns the code of the button that closed it (message_box_style.h).
int AppMessageBox(GtkWindow* owner, const std::string& text, std::uint32_t style);

}  // namespace qv::ui
