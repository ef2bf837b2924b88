// Receives a probe's messages on a window of the calling thread.
#pragma once

#include "qv/platform/types.h"

namespace qv::cli {

class ProbeListener {
 public:
  ProbeListener();
  ~ProbeListener();
  ProbeListener(const ProbeListener&) = delete;
  ProbeListener& operator=(const ProbeListener&) = delete;

  WindowHandle window() const { return window_; }

  // The next message for the window; false when timeoutMs (-1: no limit) passes first.
  bool next(Message& out, int timeoutMs);

 private:
  WindowHandle window_;
};

}  // namespace qv::cli
