#include "probe_listener.h"

#include "qv/platform/clock.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/text_table.h"
#include "qv/platform/window.h"
#include "qvapi.h"

namespace qv::cli {

ProbeListener::ProbeListener() : window_(createWindow(defWindowProc, "quorvane-cli")) {}

ProbeListener::~ProbeListener() { destroyWindow(window_); }

bool ProbeListener::next(Message& out, int timeoutMs) {
  const std::uint32_t start = tickCount();
  for (;;) {
    int remaining = -1;
    if (timeoutMs >= 0) {
      const std::uint32_t elapsed = tickCount() - start;
      if (elapsed >= static_cast<std::uint32_t>(timeoutMs)) return false;
      remaining = timeoutMs - static_cast<int>(elapsed);
    }
    if (!waitMessage(remaining)) return false;
    if (!peekMessage(out, true)) continue;
    if (out.window == window_) {
      addressText_.clear();
      const bool keyFirst = out.id == PM_RESOLVE_ADDRESS6, keySecond = out.id == PM_TRACE_HOP6;
      const auto key = static_cast<std::uint16_t>(keyFirst ? out.wParam : keySecond ? out.lParam : 0);
      if (key != 0) addressText_ = textTableTake(key).value_or(std::string());
      return true;
    }
    dispatchMessage(out);
  }
}

}  // namespace qv::cli
