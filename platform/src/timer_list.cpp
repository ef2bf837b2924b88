#include "timer_list.h"

#include <algorithm>
#include <limits>

namespace qv::detail {

void TimerList::set(WindowHandle window, std::uintptr_t timerId, std::uint32_t periodMs, std::uint64_t nowMs) {
  const std::uint32_t period = std::max<std::uint32_t>(periodMs, 1);
  for (Timer& t : timers_) {
    if (t.window == window && t.id == timerId) {
      t.periodMs = period;
      t.dueMs = nowMs + period;
      return;
    }
  }
  timers_.push_back({window, timerId, period, nowMs + period});
}

bool TimerList::kill(WindowHandle window, std::uintptr_t timerId) {
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == timerId; });
  return timers_.size() != before;
}

void TimerList::dropWindow(WindowHandle window) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

std::optional<Message> TimerList::takeDue(std::uint64_t nowMs, bool remove) {
  auto earliest = std::min_element(timers_.begin(), timers_.end(),
                                   [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; });
  if (earliest == timers_.end() || earliest->dueMs > nowMs) return std::nullopt;
  if (remove) earliest->dueMs = nowMs + earliest->periodMs;
  return Message{earliest->window, WM_TIMER, earliest->id, 0};
}

int TimerList::msUntilNext(std::uint64_t nowMs) const {
  std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
  for (const Timer& t : timers_) next = std::min(next, t.dueMs);
  if (next == std::numeric_limits<std::uint64_t>::max()) return -1;
  if (next <= nowMs) return 0;
  return static_cast<int>(std::min<std::uint64_t>(next - nowMs, std::numeric_limits<int>::max()));
}

}  // namespace qv::detail
