// Windows: 32-bit handles with a procedure, owned by the thread that made them, and their timers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qv/platform/types.h"

namespace qv {

using WindowProc = std::function<LResult(WindowHandle, std::uint32_t, WParam, LParam)>;

// The procedure of windows that handle nothing themselves: returns 0.
LResult defWindowProc(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam);

// Named classes give windows their procedure. Registering a name twice fails; a class cannot be
// unregistered while windows of it exist.
bool registerWindowClass(std::string_view className, WindowProc proc);
bool unregisterWindowClass(std::string_view className);

// Makes a window owned by the calling thread. 0 when the class is unknown.
WindowHandle createWindow(std::string_view className, std::string_view title = {});
WindowHandle createWindow(WindowProc proc, std::string_view title = {});

// Only the owning thread may destroy a window; its timers and socket selections end with it.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
ThreadId windowThreadId(WindowHandle window);
std::string windowTitle(WindowHandle window);

// A repeating timer: WM_TIMER (wParam = timerId) reaches the window each period, generated only
// when nothing else is queued, and never after killTimer. Setting an existing id restarts it.
// Only the owning thread may set or kill a window's timers.
bool setTimer(WindowHandle window, std::uintptr_t timerId, std::uint32_t periodMs);
bool killTimer(WindowHandle window, std::uintptr_t timerId);

}  // namespace qv
