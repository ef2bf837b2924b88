// The process-wide table of windows and window classes.
#pragma once

#include <memory>
#include <string>

#include "qv/platform/window.h"

namespace qv::detail {

class ThreadRecord;

struct WindowRecord {
  WindowHandle handle = 0;
  ThreadId owner = 0;
  std::weak_ptr<ThreadRecord> ownerRecord;
  WindowProc proc;
  std::string className;
  std::string title;
};

std::shared_ptr<WindowRecord> findWindow(WindowHandle window);

// Runs the window's procedure on the calling thread; 0 when the window is gone.
LResult callWindowProc(const Message& message);

void destroyWindowsOwnedBy(ThreadId owner);

}  // namespace qv::detail
