// What the message runtime tests share. Every wait has a deadline, so that a fault fails a test
// instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "message_wait.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/thread.h"
#include "qv/platform/types.h"
#include "qv/platform/window.h"

namespace qv::test {

// Polls `done` every millisecond; false when it is still false after timeoutMs.
template <class Predicate>
bool waitUntil(Predicate done, int timeoutMs = kWatchdogMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool endsWithin(ThreadHandle thread, int timeoutMs = kWatchdogMs) {
  return waitUntil([thread] { return threadHasEnded(thread); }, timeoutMs);
}

// Throws away whatever the calling thread has queued, a pending quit included.
inline void drainQueue() {
  Message ignored;
  for (int i = 0; i < 100000 && peekMessage(ignored, true); ++i) {
  }
}

// A window of the calling thread, destroyed with the object.
class ScopedWindow {
 public:
  explicit ScopedWindow(WindowProc proc) : handle_(createWindow(std::move(proc))) {}
  ~ScopedWindow() {
    if (handle_ != 0) destroyWindow(handle_);
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  WindowHandle get() const { return handle_; }

 private:
  WindowHandle handle_;
};

// How a WindowThread waits for its messages.
enum class Pump { GetMessage, WaitMessage };

// A thread made by createThread that owns one window and waits for messages without
// dispatching any, until it is stopped or its own watchdog runs out.
class WindowThread {
 public:
  static constexpr std::uint32_t kStop = WM_USER + 0x3F0;
  static constexpr std::uintptr_t kWatchdogTimer = 0x5EED;

  explicit WindowThread(WindowProc proc, Pump pump = Pump::WaitMessage)
      : window_(std::make_shared<std::atomic<WindowHandle>>(0)) {
    auto window = window_;
    const CreatedThread created = createThread(
        [window, proc = std::move(proc), pump]() mutable {
          const WindowHandle own = createWindow(std::move(proc));
          window->store(own);
          if (own == 0) return 1;
          pumpUntilStopped(own, pump);
          destroyWindow(own);
          return 0;
        },
        false);
    handle_ = created.handle;
    id_ = created.id;
    if (handle_ != 0) waitUntil([this] { return window_->load() != 0 || threadHasEnded(handle_); });
  }

  ~WindowThread() {
    if (handle_ == 0) return;
    postThreadMessage(id_, kStop, 0, 0);
    if (endsWithin(handle_)) {
      closeThreadHandle(handle_);
    } else {
      ADD_FAILURE() << "the window thread did not stop";  // left behind: its state is shared
    }
  }

  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  WindowHandle window() const { return window_->load(); }
  ThreadId id() const { return id_; }
  ThreadHandle handle() const { return handle_; }

 private:
  static void pumpUntilStopped(WindowHandle window, Pump pump) {
    Message m;
    if (pump == Pump::GetMessage) {
      setTimer(window, kWatchdogTimer, kWatchdogMs);
      while (getMessage(m)) {
        if (m.id == kStop || (m.id == WM_TIMER && m.wParam == kWatchdogTimer)) return;
      }
    } else {
      while (waitMessage(kWatchdogMs) && peekMessage(m, true)) {
        if (m.id == kStop) return;
      }
    }
  }

  std::shared_ptr<std::atomic<WindowHandle>> window_;
  ThreadHandle handle_ = 0;
  ThreadId id_ = 0;
};

}  // namespace qv::test
