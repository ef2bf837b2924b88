#include "argument_checks.h"

#include <cstring>

#include "qv/platform/window.h"

namespace qv::probe {

bool resolveArgumentsValid(const char* host, std::uint32_t target) {
  if (host == nullptr || target == 0) return false;
  const std::size_t length = strnlen(host, kMaxHostNameLength + 1);
  return length >= 1 && length <= kMaxHostNameLength;
}

// Time-outs become unsigned timer periods: a negative one would wait for weeks.
bool pingArgumentsValid(const char* host, int timeoutMs, int count, std::uint32_t target) {
  return host != nullptr && timeoutMs >= 0 && count != 0 && target != 0;
}

bool tracertArgumentsValid(const char* host, int probesPerHop, int timeoutMs, int maxHops, std::uint32_t target) {
  return host != nullptr && probesPerHop != 0 && timeoutMs > 0 && maxHops != 0 && target != 0;
}

bool pathcharArgumentsValid(const char* host, int timeoutMs, std::uint32_t target) {
  return host != nullptr && timeoutMs > 0 && target != 0;
}

bool portsArgumentsValid(const char* host, int timeoutMs, const int* ports, int portCount, std::uint32_t target) {
  // A negative count would be read as an unsigned one and run far past the caller's array.
  if (host == nullptr || timeoutMs <= 0 || ports == nullptr || portCount <= 0 || target == 0) return false;
  // A port beyond 16 bits would be truncated and another port probed than the one reported.
  for (int i = 0; i < portCount; ++i)
    if (ports[i] < 0 || ports[i] > 65535) return false;
  return true;
}

bool replyTargetValid(std::uint32_t target, int isThread) { return isThread != 0 || isWindow(target); }

}  // namespace qv::probe
