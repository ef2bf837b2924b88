#include "probe_handle.h"

#include <cstdio>

#include "qv/platform/text_table.h"

namespace qv::probe {

std::string formatProbeHandleText(ThreadHandle threadHandle, ThreadId threadId) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %d", static_cast<int>(threadHandle), static_cast<int>(threadId));
  return text;
}

ProbeThread parseProbeHandleText(std::string_view text) {
  const std::string copy(text.substr(0, 255));
  ProbeThread thread;
  if (std::sscanf(copy.c_str(), "%d %d", &thread.threadHandle, &thread.threadId) != 2) return {};
  return thread;
}

ProbeThread readProbeHandle(int handle) {
  if (handle <= 0 || handle > 0xFFFF) return {};
  const auto text = textTableGet(static_cast<std::uint16_t>(handle));
  return text ? parseProbeHandleText(*text) : ProbeThread{};
}

}  // namespace qv::probe
