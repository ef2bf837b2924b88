// The library's twelve exported functions; everything else stays hidden.
#include "argument_checks.h"
#include "pathchar_probe.h"
#include "ping_probe.h"
#include "port_probe.h"
#include "probe_thread.h"
#include "qvapi.h"
#include "resolve_probe.h"
#include "trace_probe.h"

using namespace qv::probe;

namespace {
ReplyTarget replyTarget(unsigned int target, int isThread) { return ReplyTarget{target, isThread != 0}; }
}  // namespace

// Linux sockets need no start-up; the pair stays so that callers keep the classic calling order.
extern "C" int QvInitialize(void) { return 1; }
extern "C" int QvCleanup(void) { return 0; }

extern "C" int QvResolveDNS(const char* host, unsigned int target, int isThread) {
  if (!resolveArgumentsValid(host, target) || !replyTargetValid(target, isThread)) return 0;
  return startResolveProbe(host, replyTarget(target, isThread));
}

extern "C" int QvCancelResolve(int handle) { return cancelProbe(handle, HandleAfterCancel::Keep); }

extern "C" int QvDoPing(const char* host, int timeoutMs, int count, unsigned int target, int isThread) {
  if (!pingArgumentsValid(host, timeoutMs, count, target) || !replyTargetValid(target, isThread)) return 0;
  return startPingProbe(host, timeoutMs, count, replyTarget(target, isThread));
}

extern "C" int QvCancelPing(int handle) { return cancelProbe(handle, HandleAfterCancel::Remove); }

extern "C" int QvDoTracert(const char* host, int probesPerHop, int timeoutMs, int maxHops, unsigned int target,
                           int isThread) {
  if (!tracertArgumentsValid(host, probesPerHop, timeoutMs, maxHops, target) || !replyTargetValid(target, isThread))
    return 0;
  return startTraceProbe(host, probesPerHop, timeoutMs, maxHops, replyTarget(target, isThread));
}

extern "C" int QvCancelTracert(int handle) { return cancelProbe(handle, HandleAfterCancel::Remove); }

extern "C" int QvDoPathchar(const char* host, int timeoutMs, unsigned int target, int isThread) {
  if (!pathcharArgumentsValid(host, timeoutMs, target) || !replyTargetValid(target, isThread)) return 0;
  return startPathcharProbe(host, timeoutMs, replyTarget(target, isThread));
}

extern "C" int QvCancelPathchar(int handle) { return cancelProbe(handle, HandleAfterCancel::Remove); }

extern "C" int QvDoPortsProbe(const char* host, int timeoutMs, const int* ports, int portCount, unsigned int target,
                              int isThread) {
  if (!portsArgumentsValid(host, timeoutMs, ports, portCount, target) || !replyTargetValid(target, isThread)) return 0;
  return startPortsProbe(host, timeoutMs, ports, portCount, replyTarget(target, isThread));
}

extern "C" int QvCancelPortsProbe(int handle) { return cancelProbe(handle, HandleAfterCancel::Remove); }
