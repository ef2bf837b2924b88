// Window timers: repetition, killing, ownership and their end with the window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform_test_helpers.h"
#include "qv/platform/clock.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/thread.h"
#include "qv/platform/window.h"

namespace qv {
namespace {

using test::kWatchdogMs;
using test::nextMessage;

constexpr std::uint32_t kPeriodMs = 25;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::drainQueue();
    ASSERT_NE(window_.get(), 0u);
  }
  void TearDown() override { test::drainQueue(); }

  WindowHandle window() const { return window_.get(); }

  // Everything that arrives within ms.
  static std::vector<Message> messagesWithin(int ms) {
    std::vector<Message> seen;
    const std::uint64_t end = monotonicMicros() + static_cast<std::uint64_t>(ms) * 1000;
    for (std::uint64_t now = monotonicMicros(); now < end; now = monotonicMicros()) {
      auto m = nextMessage(static_cast<int>((end - now + 999) / 1000));
      if (!m) break;
      seen.push_back(*m);
    }
    return seen;
  }

 private:
  test::ScopedWindow window_{defWindowProc};
};

TEST_F(TimerTest, RepeatsWithItsIdAboutEveryPeriod) {
  const std::uint64_t start = monotonicMicros();
  ASSERT_TRUE(setTimer(window(), 7, kPeriodMs));

  std::uint64_t previous = start;
  for (int tick = 0; tick < 4; ++tick) {
    auto m = nextMessage();
    ASSERT_TRUE(m) << "tick " << tick << " did not come";
    const std::uint64_t now = monotonicMicros();
    EXPECT_EQ(m->window, window());
    EXPECT_EQ(m->id, WM_TIMER);
    EXPECT_EQ(m->wParam, 7u);
    // Never early; the clock has millisecond steps, hence the 2 ms of slack.
    EXPECT_GE(now - previous, (kPeriodMs - 2) * 1000u) << "tick " << tick;
    previous = now;
  }
  // Not much late either, allowing for a loaded machine.
  EXPECT_LT(previous - start, 4 * kPeriodMs * 1000u + 1'000'000u);
  EXPECT_TRUE(killTimer(window(), 7));
}

TEST_F(TimerTest, KillTimerStopsItEvenWhenItIsDue) {
  ASSERT_TRUE(setTimer(window(), 3, kPeriodMs));
  auto first = nextMessage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->wParam, 3u);

  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPeriodMs));  // due again by now
  EXPECT_TRUE(killTimer(window(), 3));
  EXPECT_TRUE(messagesWithin(3 * kPeriodMs).empty());
  EXPECT_FALSE(killTimer(window(), 3));
}

TEST_F(TimerTest, OnlyTheOwnerThreadMaySetOrKillIt) {
  ASSERT_TRUE(setTimer(window(), 1, kPeriodMs));

  const WindowHandle mine = window();
  const CreatedThread stranger = createThread(
      [mine] {
        int refused = 0;
        if (!setTimer(mine, 2, 1)) ++refused;
        if (!killTimer(mine, 1)) ++refused;
        return refused;
      },
      false);
  ASSERT_NE(stranger.handle, 0u);
  ASSERT_TRUE(test::endsWithin(stranger.handle));
  EXPECT_EQ(threadExitCode(stranger.handle), 2);
  closeThreadHandle(stranger.handle);

  // Timer 1 still runs and timer 2 was never made.
  const auto seen = messagesWithin(4 * kPeriodMs);
  EXPECT_FALSE(seen.empty());
  for (const Message& m : seen) {
    EXPECT_EQ(m.id, WM_TIMER);
    EXPECT_EQ(m.wParam, 1u);
  }
  EXPECT_TRUE(killTimer(window(), 1));

  // Nor may this thread set one for another thread's window.
  test::WindowThread other(defWindowProc, test::Pump::GetMessage);  // it has a watchdog timer
  ASSERT_NE(other.window(), 0u);
  EXPECT_FALSE(setTimer(other.window(), 1, kPeriodMs));
  EXPECT_FALSE(killTimer(other.window(), test::WindowThread::kWatchdogTimer));
}

TEST_F(TimerTest, DestroyWindowStopsItsTimersAndNoOthers) {
  const WindowHandle doomed = createWindow(defWindowProc);
  ASSERT_NE(doomed, 0u);
  ASSERT_TRUE(setTimer(doomed, 1, kPeriodMs));
  ASSERT_TRUE(setTimer(doomed, 2, kPeriodMs));
  ASSERT_TRUE(setTimer(window(), 1, kPeriodMs));

  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPeriodMs));  // all due by now
  ASSERT_TRUE(destroyWindow(doomed));

  const auto seen = messagesWithin(4 * kPeriodMs);
  EXPECT_FALSE(seen.empty());
  for (const Message& m : seen) EXPECT_EQ(m.window, window());
  EXPECT_TRUE(killTimer(window(), 1));
}

}  // namespace
}  // namespace qv
