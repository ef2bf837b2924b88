// Waiting for messages in tests, always with a watchdog so that a hang fails instead.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "qv/platform/types.h"

namespace qv::test {

inline constexpr int kWatchdogMs = 5000;

// The calling thread's next message (thread or window); false when none comes in time.
bool nextMessage(Message& out, int timeoutMs = kWatchdogMs);
std::optional<Message> nextMessage(int timeoutMs = kWatchdogMs);

// Messages until one with id `lastId` (included), or until the watchdog.
std::vector<Message> messagesUntil(std::uint32_t lastId, int timeoutMs = kWatchdogMs);

// Everything that arrives within `ms`.
std::vector<Message> messagesWithin(int ms);

// Runs `work` on this thread. When it has not returned within timeoutMs the test process ends
// at once with a failure that names `what`: a call that hangs cannot be failed any other way.
void mustReturnWithin(int timeoutMs, const char* what, const std::function<void()>& work);

}  // namespace qv::test
