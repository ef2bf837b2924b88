#include "reply_target.h"

#include "qv/platform/message_queue.h"

namespace qv::probe {

void ReplyTarget::post(std::uint32_t id, WParam first, LParam second) const {
  if (isThread) {
    postThreadMessage(target, id, first, second);
  } else {
    postMessage(target, id, first, second);
  }
}

}  // namespace qv::probe
