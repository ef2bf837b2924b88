#include "link_direction.h"

#include <algorithm>
#include <cmath>

namespace qv::test {

LinkDirection::LinkDirection(const LinkShape& shape)
    : shape_(shape),
      queueLimit_(shape.queueBytes != 0
                      ? shape.queueBytes
                      : std::max<std::size_t>(128 * 1024, static_cast<std::size_t>(shape.bitsPerSecond / 8 * 0.2))) {}

std::uint64_t LinkDirection::serialisationNanos(std::size_t bytes) const {
  if (shape_.bitsPerSecond <= 0) return 0;
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(bytes) * 8e9 / shape_.bitsPerSecond));
}

std::size_t LinkDirection::backlogBytes(std::uint64_t nowNanos) const {
  if (shape_.bitsPerSecond <= 0 || busyUntilNanos_ <= nowNanos) return 0;
  return static_cast<std::size_t>(static_cast<double>(busyUntilNanos_ - nowNanos) * shape_.bitsPerSecond / 8e9);
}

std::optional<std::uint64_t> LinkDirection::admit(std::size_t bytes, std::uint64_t nowNanos) {
  // A packet larger than the whole queue still goes when the queue is empty: a link carries
  // what its MTU lets through.
  const std::size_t backlog = backlogBytes(nowNanos);
  if (backlog != 0 && backlog + bytes > queueLimit_) return std::nullopt;
  const std::uint64_t start = std::max(busyUntilNanos_, nowNanos);
  busyUntilNanos_ = start + serialisationNanos(bytes);
  return busyUntilNanos_ + shape_.delayMicros * 1000;
}

}  // namespace qv::test
