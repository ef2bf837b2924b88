// Receives a probe's messages on a window of the calling thread.
#pragma once

#include <string>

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
  // An IPv6 address that a message carries as a text key is taken out of the text table here:
  // addressText() holds it until the next message.
  bool next(Message& out, int timeoutMs);
  const std::string& addressText() const { return addressText_; }

 private:
  WindowHandle window_;
  std::string addressText_;
};

}  // namespace qv::cli
