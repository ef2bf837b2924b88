// Per-thread message queues: post, send, blocking get, peek and dispatch.
//
// Every thread that takes part has one queue. Threads made by createThread get theirs before
// they run; any other thread gets one the first time it calls a function of this header.
#pragma once

#include "qv/platform/types.h"

namespace qv {

// The calling thread's identifier; makes its queue when it has none yet.
ThreadId currentThreadId();

// Queues a message for the window's owning thread. False when the window does not exist.
bool postMessage(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam);

// Queues a thread message (window 0). False when no live thread has that identifier.
bool postThreadMessage(ThreadId thread, std::uint32_t id, WParam wParam, LParam lParam);

// Makes the calling thread's getMessage return false once its queue is otherwise empty.
void postQuitMessage(int exitCode);

// Calls the window's procedure and returns its result. From another thread the call blocks until
// the owner has handled it (the owner handles sends whenever it waits for or peeks at messages);
// while blocked, the caller still handles sends made to its own windows. 0 when the window does
// not exist or its thread ends first.
LResult sendMessage(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam);

// Waits for the next message and removes it. False when it is WM_QUIT ("the queue is closing").
bool getMessage(Message& out);

// Takes the next message if there is one, without waiting.
bool peekMessage(Message& out, bool remove);

// Waits up to timeoutMs (-1: without limit) until a message can be taken. Handles sends meanwhile.
bool waitMessage(int timeoutMs);

// Calls the procedure of the message's window. Thread messages (window 0) are not dispatched.
LResult dispatchMessage(const Message& message);

// A descriptor that becomes readable when the calling thread may have work in its queue, and the
// milliseconds until its next timer is due (-1: none); for driving the queue from another loop.
int messageQueueFd();
int nextTimerDueMs();

}  // namespace qv
