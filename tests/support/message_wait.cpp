#include "message_wait.h"

#include "qv/platform/clock.h"
#include "qv/platform/message_queue.h"

namespace qv::test {

bool nextMessage(Message& out, int timeoutMs) {
  const std::uint32_t start = tickCount();
  for (;;) {
    const int left = timeoutMs - static_cast<int>(tickCount() - start);
    if (left <= 0 || !waitMessage(left)) return false;
    if (peekMessage(out, true)) return true;
  }
}

std::optional<Message> nextMessage(int timeoutMs) {
  Message m;
  if (!nextMessage(m, timeoutMs)) return std::nullopt;
  return m;
}

std::vector<Message> messagesUntil(std::uint32_t lastId, int timeoutMs) {
  std::vector<Message> seen;
  const std::uint32_t start = tickCount();
  Message m;
  for (;;) {
    const int left = timeoutMs - static_cast<int>(tickCount() - start);
    if (left <= 0 || !nextMessage(m, left)) return seen;
    seen.push_back(m);
    if (m.id == lastId) return seen;
  }
}

std::vector<Message> messagesWithin(int ms) {
  std::vector<Message> seen;
  const std::uint32_t start = tickCount();
  Message m;
  for (;;) {
    const int left = ms - static_cast<int>(tickCount() - start);
    if (left <= 0 || !nextMessage(m, left)) return seen;
    seen.push_back(m);
  }
}

}  // namespace qv::test
