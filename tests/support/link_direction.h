// One direction of an emulated store-and-forward link: a packet waits behind those before it,
// is serialised at the link's rate, and arrives at the far end the one-way delay after its last
// bit left. A packet that finds more than the queue's bytes waiting is dropped (drop-tail), as a
// router's interface queue drops. Pure: times are passed in, nothing here touches a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::test {

struct LinkShape {
  double bitsPerSecond = 0;       // 0: no serialisation at all (only the delay)
  std::uint64_t delayMicros = 0;  // one way, added after serialisation
  // Bytes that may wait for the wire; 0 picks max(128 KiB, 200 ms at the rate), enough for a
  // TCP stream over the delays the tests use to fill the link.
  std::size_t queueBytes = 0;
};

class LinkDirection {
 public:
  explicit LinkDirection(const LinkShape& shape);

  // A packet of `bytes` (its whole IP datagram) reaching the link at `nowNanos`: when it
  // arrives at the far end, or empty when the queue is full and it is dropped.
  std::optional<std::uint64_t> admit(std::size_t bytes, std::uint64_t nowNanos);

  // Nanoseconds that `bytes` take on the wire.
  std::uint64_t serialisationNanos(std::size_t bytes) const;
  // Bytes still waiting for, or on, the wire at `nowNanos`.
  std::size_t backlogBytes(std::uint64_t nowNanos) const;

 private:
  LinkShape shape_;
  std::size_t queueLimit_;
  std::uint64_t busyUntilNanos_ = 0;  // when the last admitted packet's last bit leaves
};

}  // namespace qv::test
