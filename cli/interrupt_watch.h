// Ctrl+C (SIGINT) and SIGTERM during a test run, taken on a thread of its own: a signal handler
// could not touch the message queues.
#pragma once

#include <signal.h>

#include <cstdint>
#include <thread>

#include "qv/platform/types.h"

namespace qv::cli {

class InterruptWatch {
 public:
  // Blocks both signals for this thread and every thread made after it; each one that arrives
  // posts `message` to `window`.
  InterruptWatch(WindowHandle window, std::uint32_t message);
  // Ends the watch's thread at once and gives this thread back the signal mask it had, so that
  // both signals again end the program as they usually do. Destroy it on the thread that made it.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool ok() const { return signals_ >= 0 && stop_ >= 0 && interrupted_ >= 0; }
  // Readable from the first interrupt on, so that a wait outside the message loop (a question on
  // the terminal) can give up when the user interrupts.
  int interruptedFd() const { return interrupted_; }

 private:
  int signals_ = -1;
  int stop_ = -1;
  int interrupted_ = -1;
  std::thread thread_;
  sigset_t previousMask_{};
};

}  // namespace qv::cli
