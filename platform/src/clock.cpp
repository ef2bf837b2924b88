#include "qv/platform/clock.h"

#include <time.h>

namespace qv {

std::uint64_t monotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint32_t tickCount() { return static_cast<std::uint32_t>(monotonicMicros() / 1000u); }

}  // namespace qv
