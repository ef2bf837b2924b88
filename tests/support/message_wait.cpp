#include "message_wait.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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

void mustReturnWithin(int timeoutMs, const char* what, const std::function<void()>& work) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!returned.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; })) {
      std::fprintf(stderr, "FAILED: %s did not return within %d ms\n", what, timeoutMs);
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  work();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
}

}  // namespace qv::test
