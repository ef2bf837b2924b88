// The command line's watch for Ctrl+C: each interrupt reaches the run's window and marks a
// descriptor that a question on the terminal waits on; the watch ends at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "interrupt_watch.h"
#include "message_wait.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"

namespace {

constexpr std::uint32_t kInterrupted = qv::WM_USER + 2000;

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(InterruptWatch, AnInterruptReachesTheWindowAndMarksTheDescriptor) {
  const qv::WindowHandle window = qv::createWindow(qv::defWindowProc);
  qv::cli::InterruptWatch watch(window, kInterrupted);
  ASSERT_TRUE(watch.ok());
  EXPECT_FALSE(readable(watch.interruptedFd()));
  ASSERT_EQ(kill(getpid(), SIGINT), 0);  // blocked now: only the watch takes it
  const auto got = qv::test::messagesUntil(kInterrupted);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, kInterrupted);
  EXPECT_EQ(got.back().window, window);
  EXPECT_TRUE(readable(watch.interruptedFd()));
  qv::destroyWindow(window);
}

TEST(InterruptWatch, EndsAtOnce) {
  // A watch that only looked for an end between time slices kept each run waiting for one.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    qv::cli::InterruptWatch watch(0, kInterrupted);
    ASSERT_TRUE(watch.ok());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 500.0) << "five watches took " << ms << " ms to end";
}

}  // namespace
