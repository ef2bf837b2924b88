// Monotonic clocks: the millisecond tick (wraps like a 32-bit counter) and microseconds.
#pragma once

#include <cstdint>

namespace qv {

std::uint32_t tickCount();
std::uint64_t monotonicMicros();

}  // namespace qv
