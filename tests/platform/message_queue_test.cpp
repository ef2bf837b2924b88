// Posting, quitting and sending between the queues of threads.
#include "qv/platform/message_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform_test_helpers.h"
#include "qv/platform/thread.h"
#include "qv/platform/window.h"

namespace qv {
namespace {

using test::kWatchdogMs;
using test::nextMessage;

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { test::drainQueue(); }
  void TearDown() override { test::drainQueue(); }
};

TEST_F(MessageQueueTest, ThreadAndWindowMessagesArriveInPostOrder) {
  test::ScopedWindow window(defWindowProc);
  ASSERT_NE(window.get(), 0u);
  const ThreadId self = currentThreadId();
  constexpr int kCount = 200;

  // Posted from another thread, alternating between the thread and its window.
  std::thread poster([&] {
    for (int i = 0; i < kCount; ++i) {
      const auto id = WM_USER + static_cast<std::uint32_t>(i);
      const bool posted = i % 2 == 0 ? postThreadMessage(self, id, static_cast<WParam>(i), -i)
                                     : postMessage(window.get(), id, static_cast<WParam>(i), -i);
      EXPECT_TRUE(posted) << i;
    }
  });
  poster.join();

  for (int i = 0; i < kCount; ++i) {
    auto m = nextMessage();
    ASSERT_TRUE(m) << "message " << i << " did not come";
    EXPECT_EQ(m->id, WM_USER + static_cast<std::uint32_t>(i));
    EXPECT_EQ(m->window, i % 2 == 0 ? 0u : window.get());
    EXPECT_EQ(m->wParam, static_cast<WParam>(i));
    EXPECT_EQ(m->lParam, -i);
  }
  EXPECT_FALSE(waitMessage(50));
}

TEST_F(MessageQueueTest, PostingWithoutATargetFails) {
  WindowHandle destroyed = createWindow(defWindowProc);
  ASSERT_NE(destroyed, 0u);
  ASSERT_TRUE(destroyWindow(destroyed));

  const CreatedThread ended = createThread([] { return 0; }, false);
  ASSERT_NE(ended.handle, 0u);
  ASSERT_TRUE(test::endsWithin(ended.handle));

  EXPECT_FALSE(postMessage(0, WM_USER, 1, 1));
  EXPECT_FALSE(postMessage(destroyed, WM_USER, 2, 2));
  EXPECT_FALSE(postThreadMessage(0, WM_USER, 3, 3));
  EXPECT_FALSE(postThreadMessage(0xFFFFFFF0u, WM_USER, 4, 4));
  EXPECT_FALSE(postThreadMessage(ended.id, WM_USER, 5, 5));
  // Nor do any of them turn up in the caller's own queue.
  EXPECT_FALSE(waitMessage(50));
  closeThreadHandle(ended.handle);
}

TEST_F(MessageQueueTest, GetMessageReturnsFalseForQuitOnceTheQueueIsEmpty) {
  const ThreadId self = currentThreadId();
  ASSERT_TRUE(postThreadMessage(self, WM_USER + 1, 0, 0));
  ASSERT_TRUE(postThreadMessage(self, WM_USER + 2, 0, 0));
  postQuitMessage(3);
  ASSERT_TRUE(postThreadMessage(self, WM_USER + 3, 0, 0));

  Message m;
  for (std::uint32_t expected = WM_USER + 1; expected <= WM_USER + 3; ++expected) {
    ASSERT_TRUE(waitMessage(kWatchdogMs));
    EXPECT_TRUE(getMessage(m));
    EXPECT_EQ(m.id, expected);
  }
  ASSERT_TRUE(waitMessage(kWatchdogMs));
  EXPECT_FALSE(getMessage(m));
  EXPECT_EQ(m.id, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // The quit is delivered once.
  EXPECT_FALSE(waitMessage(50));
}

// What a window procedure saw when a send reached it.
struct SendLog {
  std::atomic<int> calls{0};
  std::atomic<ThreadId> thread{0};
};

WindowProc tripling(std::shared_ptr<SendLog> log, std::chrono::milliseconds delay) {
  return [log, delay](WindowHandle, std::uint32_t id, WParam wParam, LParam) -> LResult {
    if (id != WM_USER) return 0;
    std::this_thread::sleep_for(delay);
    log->thread.store(currentThreadId());
    log->calls.fetch_add(1);
    return static_cast<LResult>(wParam) * 3;
  };
}

class SendToOtherThreadTest : public ::testing::TestWithParam<test::Pump> {};

TEST_P(SendToOtherThreadTest, BlocksUntilTheOwnerHasHandledItAndReturnsTheResult) {
  auto log = std::make_shared<SendLog>();
  test::WindowThread owner(tripling(log, std::chrono::milliseconds(30)), GetParam());
  ASSERT_NE(owner.window(), 0u);

  for (int round = 1; round <= 3; ++round) {
    EXPECT_EQ(sendMessage(owner.window(), WM_USER, 14, 0), 42);
    // The procedure has finished by the time the send returns, and ran on the owner's thread.
    EXPECT_EQ(log->calls.load(), round);
    EXPECT_EQ(log->thread.load(), owner.id());
  }
}

INSTANTIATE_TEST_SUITE_P(OwnerWaiting, SendToOtherThreadTest,
                         ::testing::Values(test::Pump::GetMessage, test::Pump::WaitMessage),
                         [](const ::testing::TestParamInfo<test::Pump>& pump) {
                           return pump.param == test::Pump::GetMessage ? "InGetMessage" : "InWaitMessage";
                         });

TEST_F(MessageQueueTest, SendOnTheOwnersThreadCallsTheProcedureDirectly) {
  auto log = std::make_shared<SendLog>();
  test::ScopedWindow window(tripling(log, std::chrono::milliseconds(0)));
  EXPECT_EQ(sendMessage(window.get(), WM_USER, 5, 0), 15);
  EXPECT_EQ(log->calls.load(), 1);
  EXPECT_EQ(log->thread.load(), currentThreadId());
  Message m;
  EXPECT_FALSE(peekMessage(m, false));  // nothing was queued for it
}

TEST(SendMessageTest, ToAWindowThatDoesNotExistReturnsZero) {
  WindowHandle destroyed = createWindow([](WindowHandle, std::uint32_t, WParam, LParam) -> LResult { return 9; });
  ASSERT_TRUE(destroyWindow(destroyed));
  EXPECT_EQ(sendMessage(destroyed, WM_USER, 0, 0), 0);
  EXPECT_EQ(sendMessage(0, WM_USER, 0, 0), 0);
}

// Two threads that send to each other's windows at the same moment, several times over: each
// must handle the other's send while it waits for its own reply.
TEST(SendMessageTest, CrossedSendsBetweenTwoThreadsDoNotDeadlock) {
  constexpr int kRounds = 10;
  struct Shared {
    std::atomic<WindowHandle> windows[2] = {0, 0};
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};
    std::atomic<int> wrongResults{0};
  };
  auto shared = std::make_shared<Shared>();

  auto side = [shared](int self) {
    return [shared, self]() -> int {
      const WindowHandle own = createWindow([self](WindowHandle, std::uint32_t id, WParam wParam, LParam) -> LResult {
        if (id != WM_USER) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return static_cast<LResult>(wParam) + 100 * (self + 1);
      });
      shared->windows[self].store(own);
      shared->ready.fetch_add(1);
      if (own == 0 || !test::waitUntil([&] { return shared->ready.load() == 2; })) return 1;
      const WindowHandle other = shared->windows[1 - self].load();
      for (int round = 0; round < kRounds; ++round) {
        const LResult expected = round + 100 * (2 - self);
        if (sendMessage(other, WM_USER, static_cast<WParam>(round), 0) != expected) shared->wrongResults.fetch_add(1);
      }
      shared->finished.fetch_add(1);
      // Keep answering until the other side has had all its replies too.
      Message m;
      const bool bothDone = test::waitUntil([&] {
        waitMessage(1);
        while (peekMessage(m, true)) {
        }
        return shared->finished.load() == 2;
      });
      destroyWindow(own);
      return bothDone ? 0 : 2;
    };
  };

  const CreatedThread a = createThread(side(0), false);
  const CreatedThread b = createThread(side(1), false);
  ASSERT_NE(a.handle, 0u);
  ASSERT_NE(b.handle, 0u);
  ASSERT_TRUE(test::endsWithin(a.handle, 2 * kWatchdogMs)) << "deadlocked";
  ASSERT_TRUE(test::endsWithin(b.handle, 2 * kWatchdogMs)) << "deadlocked";
  EXPECT_EQ(threadExitCode(a.handle), 0);
  EXPECT_EQ(threadExitCode(b.handle), 0);
  EXPECT_EQ(shared->wrongResults.load(), 0);
  closeThreadHandle(a.handle);
  closeThreadHandle(b.handle);
}

// The owner takes note that a send is waiting but ends without handling it. The send is made
// from a thread of its own, so that a send left hanging fails the test instead of hanging it.
TEST(SendMessageTest, ReturnsZeroWhenTheOwnerEndsBeforeHandlingIt) {
  struct Shared {
    std::atomic<WindowHandle> window{0};
    std::atomic<int> calls{0};
    std::atomic<bool> sawWork{false};
  };
  auto shared = std::make_shared<Shared>();
  const CreatedThread owner = createThread(
      [shared] {
        shared->window.store(createWindow([shared](WindowHandle, std::uint32_t, WParam, LParam) -> LResult {
          shared->calls.fetch_add(1);
          return 42;
        }));
        pollfd p{messageQueueFd(), POLLIN, 0};
        shared->sawWork.store(::poll(&p, 1, kWatchdogMs) > 0);
        return 0;
      },
      false);
  ASSERT_NE(owner.handle, 0u);
  ASSERT_TRUE(test::waitUntil([&] { return shared->window.load() != 0; }));

  const CreatedThread sender = createThread(
      [shared] { return static_cast<int>(sendMessage(shared->window.load(), WM_USER, 0, 0)); }, false);
  ASSERT_NE(sender.handle, 0u);
  ASSERT_TRUE(test::endsWithin(sender.handle, 2 * kWatchdogMs)) << "the send never returned";
  EXPECT_EQ(threadExitCode(sender.handle), 0);
  EXPECT_TRUE(shared->sawWork.load()) << "the send never reached the owner's queue";
  EXPECT_EQ(shared->calls.load(), 0);
  closeThreadHandle(sender.handle);

  ASSERT_TRUE(test::endsWithin(owner.handle));
  closeThreadHandle(owner.handle);
  // Its window went with it.
  EXPECT_EQ(sendMessage(shared->window.load(), WM_USER, 0, 0), 0);
  EXPECT_EQ(shared->calls.load(), 0);
}

}  // namespace
}  // namespace qv
