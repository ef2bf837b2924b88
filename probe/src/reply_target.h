// Where a probe's messages go: a window's queue or a thread's queue.
#pragma once

#include <cstdint>
#include <string>

#include "qv/platform/types.h"

namespace qv::probe {

struct ReplyTarget {
  std::uint32_t target = 0;
  bool isThread = false;

  // Always a post, never a send; a target that has gone away is ignored.
  bool post(std::uint32_t id, WParam first, LParam second) const;
  // Posts the key of `text` in the runtime's text table as the first or the second parameter
  // (the receiver removes it), `other` as the other one; the key is taken back when the post
  // fails. False when nothing was posted.
  enum class TextIn { First, Second };
  bool postText(std::uint32_t id, const std::string& text, std::uint32_t other = 0, TextIn where = TextIn::First) const;
};

}  // namespace qv::probe
