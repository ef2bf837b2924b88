// What the worker threads of the socket probes share: the wait of their loops and the run's
// frame (open, loop, close, destroy the sink, final message).
#pragma once

#include "notification_sink.h"
#include "qv/platform/message_queue.h"
#include "qvapi.h"

namespace qv::probe {

enum class RunResult { Finished = 1, Failed = 2, Cancelled = 3, NotOpened = 4 };

enum class Pumped { Handled, Cancel, Quit };

// Waits for the next message of the thread's queue: window messages (socket events and timers)
// are dispatched to the sink, PM_CANCEL and a quit are reported, anything else is dropped.
inline Pumped pumpOne() {
  Message message;
  if (!getMessage(message)) return Pumped::Quit;
  if (message.window != 0) {
    dispatchMessage(message);
    return Pumped::Handled;
  }
  return message.id == PM_CANCEL ? Pumped::Cancel : Pumped::Handled;
}

// Probe provides OpenForRun() → bool, Run() → RunResult and PostFinal(RunResult, error).
template <class Probe>
int runSocketProbe(Probe& probe) {
  const RunResult result = probe.OpenForRun() ? probe.Run() : RunResult::NotOpened;
  const int error = probe.LastError();
  if (probe.SocketHandle() >= 0) probe.Close();
  NotificationSink::destroy();
  probe.PostFinal(result, error);
  return static_cast<int>(result);
}

// Progress as a percentage: a larger value is posted as 100.
inline LParam progressValue(long long percent) {
  return static_cast<LParam>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

}  // namespace qv::probe
