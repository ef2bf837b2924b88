// Threads with a queue from birth, a suspended start, exit codes and a handle to wait on.
//
// A thread that has started is never stopped from outside: suspending it only counts, so that a
// suspend followed by a resume reads back consistently, and only a thread that never started can
// be ended by another.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "qv/platform/types.h"

namespace qv {

using ThreadProc = std::function<int()>;  // returns the exit code

struct CreatedThread {
  ThreadHandle handle = 0;  // 0 when the thread could not be made
  ThreadId id = 0;
};

// The thread's queue exists when this returns, so messages posted to it before it runs wait for it.
CreatedThread createThread(ThreadProc proc, bool suspended);

// Both return the previous suspend count, or -1 for an unknown handle. A suspended thread starts
// when its count drops to 0.
int resumeThread(ThreadHandle thread);
int suspendThread(ThreadHandle thread);

// Ends a thread that has never started: its procedure never runs and exitCode becomes its exit
// code. False when the thread has started (or the handle is unknown).
bool endUnstartedThread(ThreadHandle thread, int exitCode);

// Blocks until the thread has ended; at once for an ended one. False for an unknown handle.
bool waitForThread(ThreadHandle thread);

bool threadHasEnded(ThreadHandle thread);
std::optional<int> threadExitCode(ThreadHandle thread);  // empty while it runs
ThreadId threadIdOf(ThreadHandle thread);

// The handle stays valid after the thread's end until it is closed.
bool closeThreadHandle(ThreadHandle thread);

// Threads made by createThread that have not ended yet.
std::size_t liveThreadCount();

// Handles of threads made by createThread that have not been closed (whether or not the thread
// has ended): what a caller that forgets to close them leaves in the process.
std::size_t openThreadHandleCount();

}  // namespace qv
