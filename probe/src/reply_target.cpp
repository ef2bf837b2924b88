#include "reply_target.h"

#include "qv/platform/message_queue.h"
#include "qv/platform/text_table.h"

namespace qv::probe {

bool ReplyTarget::post(std::uint32_t id, WParam first, LParam second) const {
  return isThread ? postThreadMessage(target, id, first, second) : postMessage(target, id, first, second);
}

bool ReplyTarget::postText(std::uint32_t id, const std::string& text, std::uint32_t other, TextIn where) const {
  const std::uint16_t key = textTableAdd(text);
  if (key == 0) return false;
  const bool posted = where == TextIn::First ? post(id, key, static_cast<LParam>(other)) : post(id, other, key);
  if (posted) return true;
  textTableRemove(key);
  return false;
}

}  // namespace qv::probe
