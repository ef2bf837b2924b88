// The desktop's message box: modal, titled with kAppCaption, over the given window or none. The
// core's AppMessageBox (common/app_message_box.h) shows this one in the desktop program.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "common/app_message_box.h"

namespace qv::ui {

// Returns the code of the button that closed it.
int showMessageDialog(GtkWindow* owner, const std::string& text, MessageBoxStyleWord style);

}  // namespace qv::ui
