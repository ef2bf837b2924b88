// The timers of one thread's windows, as deadlines on the monotonic clock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qv/platform/types.h"

namespace qv::detail {

class TimerList {
 public:
  void set(WindowHandle window, std::uintptr_t timerId, std::uint32_t periodMs, std::uint64_t nowMs);
  bool kill(WindowHandle window, std::uintptr_t timerId);
  void dropWindow(WindowHandle window);

  // The WM_TIMER of the earliest timer that is due. Taking it (remove) starts its next period
  // from now, so a late thread gets one message, not a burst.
  std::optional<Message> takeDue(std::uint64_t nowMs, bool remove);

  // Milliseconds until the next timer is due: 0 when one is due, -1 when there is none.
  int msUntilNext(std::uint64_t nowMs) const;

 private:
  struct Timer {
    WindowHandle window;
    std::uintptr_t id;
    std::uint32_t periodMs;
    std::uint64_t dueMs;
  };
  std::vector<Timer> timers_;
};

}  // namespace qv::detail
