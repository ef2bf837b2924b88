// A probe's handle: the key of a text "threadHandle threadId" in the process's text table.
#pragma once

#include <string>
#include <string_view>

#include "qv/platform/types.h"

namespace qv::probe {

struct ProbeThread {
  int threadHandle = 0;
  int threadId = 0;
};

std::string formatProbeHandleText(ThreadHandle threadHandle, ThreadId threadId);
ProbeThread parseProbeHandleText(std::string_view text);

// What the handle names; zeros for a key that names no entry.
ProbeThread readProbeHandle(int handle);

}  // namespace qv::probe
