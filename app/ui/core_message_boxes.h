// The core's messages to the user (AppMessageBox in app/common) shown as the desktop program's
// message boxes. A message from another thread, such as a test worker's, is carried to the user
// interface thread, and its sender waits there until the box is closed.
#pragma once

namespace qv::ui {

// Call once on the user interface thread, after the message source is attached.
void presentCoreMessageBoxes();

}  // namespace qv::ui
