#include "qv/platform/probe_mode.h"

namespace qv {
namespace {
thread_local ProbeMode mode = ProbeMode::OneAtATime;
}

void setThreadProbeMode(ProbeMode value) { mode = value; }

ProbeMode threadProbeMode() { return mode; }

}  // namespace qv
