// Threads: suspended starts, suspend counts, queues from birth, ending unstarted threads, waiting
// and handles.
#include "qv/platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform_test_helpers.h"
#include "qv/platform/message_queue.h"

namespace qv {
namespace {

using test::endsWithin;

// A procedure that records that it ran and returns exitCode.
ThreadProc marking(std::shared_ptr<std::atomic<bool>> ran, int exitCode) {
  return [ran, exitCode] {
    ran->store(true);
    return exitCode;
  };
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TEST(ThreadTest, SuspendedThreadRunsOnlyOnceResumed) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  const CreatedThread t = createThread(marking(ran, 7), true);
  ASSERT_NE(t.handle, 0u);
  EXPECT_NE(t.id, 0u);
  EXPECT_EQ(threadIdOf(t.handle), t.id);

  settle();
  EXPECT_FALSE(ran->load());
  EXPECT_FALSE(threadHasEnded(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), std::nullopt);

  EXPECT_EQ(resumeThread(t.handle), 1);
  ASSERT_TRUE(endsWithin(t.handle));
  EXPECT_TRUE(ran->load());
  EXPECT_EQ(threadExitCode(t.handle), 7);
  closeThreadHandle(t.handle);
}

TEST(ThreadTest, SuspendAndResumeReturnThePreviousCount) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  const CreatedThread t = createThread(marking(ran, 0), true);
  ASSERT_NE(t.handle, 0u);

  EXPECT_EQ(suspendThread(t.handle), 1);
  EXPECT_EQ(resumeThread(t.handle), 2);
  settle();
  EXPECT_FALSE(ran->load()) << "started with a suspend count of 1";
  EXPECT_EQ(resumeThread(t.handle), 1);
  ASSERT_TRUE(endsWithin(t.handle));
  EXPECT_TRUE(ran->load());
  EXPECT_EQ(resumeThread(t.handle), 0);
  closeThreadHandle(t.handle);

  for (ThreadHandle unknown : {ThreadHandle{0}, t.handle, ThreadHandle{0xFFFFFFF0u}}) {
    EXPECT_EQ(suspendThread(unknown), -1) << unknown;
    EXPECT_EQ(resumeThread(unknown), -1) << unknown;
  }
}

TEST(ThreadTest, SuspendingAStartedThreadOnlyCounts) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  const CreatedThread t = createThread([release] { return test::waitUntil([&] { return release->load(); }) ? 4 : -1; },
                                       false);
  ASSERT_NE(t.handle, 0u);

  EXPECT_EQ(suspendThread(t.handle), 0);
  release->store(true);
  ASSERT_TRUE(endsWithin(t.handle)) << "a suspend stopped a running thread";
  EXPECT_EQ(threadExitCode(t.handle), 4);
  EXPECT_EQ(resumeThread(t.handle), 1);
  closeThreadHandle(t.handle);
}

TEST(ThreadTest, MessagesPostedBeforeTheThreadRunsWaitForIt) {
  const CreatedThread t = createThread(
      [] {
        auto m = test::nextMessage();
        if (!m || m->window != 0 || m->id != WM_USER + 5 || m->lParam != -3) return -1;
        return static_cast<int>(m->wParam);
      },
      true);
  ASSERT_NE(t.handle, 0u);
  ASSERT_TRUE(postThreadMessage(t.id, WM_USER + 5, 99, -3));
  settle();
  EXPECT_EQ(resumeThread(t.handle), 1);
  ASSERT_TRUE(endsWithin(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), 99);
  closeThreadHandle(t.handle);
}

TEST(ThreadTest, EndUnstartedThreadEndsItWithoutRunningIt) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  const CreatedThread t = createThread(marking(ran, 1), true);
  ASSERT_NE(t.handle, 0u);

  EXPECT_TRUE(endUnstartedThread(t.handle, 33));
  ASSERT_TRUE(endsWithin(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), 33);
  EXPECT_FALSE(endUnstartedThread(t.handle, 34));
  resumeThread(t.handle);
  settle();
  EXPECT_FALSE(ran->load());
  EXPECT_EQ(threadExitCode(t.handle), 33);
  EXPECT_FALSE(postThreadMessage(t.id, WM_USER, 0, 0));
  closeThreadHandle(t.handle);
}

TEST(ThreadTest, EndUnstartedThreadRefusesAStartedThread) {
  struct Case {
    const char* name;
    bool suspended;
  };
  for (const Case& c : {Case{"created running", false}, Case{"resumed", true}}) {
    SCOPED_TRACE(c.name);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const CreatedThread t = createThread(marking(ran, 5), c.suspended);
    ASSERT_NE(t.handle, 0u);
    if (c.suspended) resumeThread(t.handle);
    EXPECT_FALSE(endUnstartedThread(t.handle, 66));
    ASSERT_TRUE(endsWithin(t.handle));
    EXPECT_TRUE(ran->load());
    EXPECT_EQ(threadExitCode(t.handle), 5);
    closeThreadHandle(t.handle);
  }
  EXPECT_FALSE(endUnstartedThread(0, 1));
}

TEST(ThreadTest, HandleOutlivesTheThreadUntilClosed) {
  const CreatedThread t = createThread(
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 12;
      },
      false);
  ASSERT_NE(t.handle, 0u);

  EXPECT_TRUE(waitForThread(t.handle));
  EXPECT_TRUE(threadHasEnded(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), 12);
  // Its queue is gone once it has ended.
  EXPECT_FALSE(postThreadMessage(t.id, WM_USER, 0, 0));

  settle();
  EXPECT_TRUE(waitForThread(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), 12);
  EXPECT_EQ(threadIdOf(t.handle), t.id);

  EXPECT_TRUE(closeThreadHandle(t.handle));
  EXPECT_FALSE(waitForThread(t.handle));
  EXPECT_FALSE(threadHasEnded(t.handle));
  EXPECT_EQ(threadExitCode(t.handle), std::nullopt);
  EXPECT_EQ(threadIdOf(t.handle), 0u);
  EXPECT_FALSE(closeThreadHandle(t.handle));
}

TEST(ThreadTest, LiveThreadCountFollowsCreationAndEnd) {
  const std::size_t before = liveThreadCount();
  std::vector<CreatedThread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(createThread([] { return 0; }, true));
    ASSERT_NE(threads.back().handle, 0u);
  }
  EXPECT_EQ(liveThreadCount(), before + 4);

  ASSERT_TRUE(endUnstartedThread(threads[0].handle, 0));
  for (std::size_t i = 1; i < threads.size(); ++i) resumeThread(threads[i].handle);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    ASSERT_TRUE(endsWithin(threads[i].handle));
    ASSERT_TRUE(waitForThread(threads[i].handle));
    // An ended thread is no longer counted by the time anyone can see that it has ended.
    EXPECT_LE(liveThreadCount(), before + threads.size() - 1 - i);
  }
  EXPECT_EQ(liveThreadCount(), before);
  for (const CreatedThread& t : threads) closeThreadHandle(t.handle);
}

}  // namespace
}  // namespace qv
