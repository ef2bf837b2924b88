// Dispatches the GUI thread's runtime messages from the GTK main loop.
#pragma once

namespace qv::ui {

// Attaches, once, a source to the thread's default main context that takes the thread's queued
// messages, sends from other threads and due timers to the windows. It may recurse: a handler
// that runs a modal loop keeps messages and sends flowing.
void attachMessageSource();

}  // namespace qv::ui
