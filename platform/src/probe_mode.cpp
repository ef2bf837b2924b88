#include "qv/platform/probe_mode.h"

namespace qv {
namespace {
thread_local ProbeMode mode = ProbeMode::OneAtATime;
thread_local ResolveFamilies families = ResolveFamilies::Ipv4;
}  // namespace

void setThreadProbeMode(ProbeMode value) { mode = value; }

ProbeMode threadProbeMode() { return mode; }

void setThreadResolveFamilies(ResolveFamilies value) { families = value; }

ResolveFamilies threadResolveFamilies() { return families; }

}  // namespace qv
