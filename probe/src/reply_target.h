// Where a probe's messages go: a window's queue or a thread's queue.
#pragma once

#include <cstdint>

#include "qv/platform/types.h"

namespace qv::probe {

struct ReplyTarget {
  std::uint32_t target = 0;
  bool isThread = false;

  // Always a post, never a send; a target that has gone away is ignored.
  void post(std::uint32_t id, WParam first, LParam second) const;
};

}  // namespace qv::probe
