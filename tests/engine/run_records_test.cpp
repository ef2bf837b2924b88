// The records of a run: one per guid, and freed only when no reader holds the run's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/run_records.h"

namespace {

using namespace qv::engine;

TEST(TestRun, KeepsOneRecordPerGuid) {
  TestRun run(7);
  EXPECT_EQ(run.notifyWindow(), 7u);
  EXPECT_EQ(run.find(1), nullptr);

  auto first = std::make_unique<TestJob>();
  TestJob* kept = first.get();
  EXPECT_TRUE(run.insert(1, std::move(first)));
  auto second = std::make_unique<TestJob>();
  second->displayName = "second";
  EXPECT_FALSE(run.insert(1, std::move(second)));

  EXPECT_EQ(run.find(1), kept);
  EXPECT_EQ(run.find(1)->displayName, "");
  EXPECT_EQ(run.jobs().size(), 1u);
}

TEST(TestRun, DestructionWaitsForAReaderHoldingTheLock) {
  auto* run = new TestRun(1);
  run->insert(3, std::make_unique<TestJob>());
  run->lock();
  run->lock();  // re-entrant
  std::atomic<bool> destroyed = false;
  std::thread destroyer([&] {
    delete run;
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed);
  run->unlock();
  run->unlock();
  destroyer.join();
  EXPECT_TRUE(destroyed);
}

}  // namespace
