// The records of a run: one per guid, and freed only when no reader holds the run's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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
  EXPECT_EQ(run.guids(), std::vector<std::int32_t>{1});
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

TEST(TestRun, RecordsCanBeInsertedWhileAnotherThreadLooksThemUp) {
  // As a further address's record is inserted while the next worker looks its own up; run under
  // ThreadSanitizer this shows any access to the records without the lock.
  TestRun run(1);
  run.insert(0, std::make_unique<TestJob>());
  std::atomic<bool> inserted = false;
  std::thread inserter([&] {
    for (std::int32_t guid = 1; guid <= 2000; ++guid) run.insert(guid, std::make_unique<TestJob>());
    inserted = true;
  });
  std::size_t found = 0;
  do {  // at least once, however soon the inserter is done
    run.currentGuid = static_cast<std::int32_t>(found % 7);
    if (run.find(0) != nullptr) ++found;
  } while (!inserted);
  inserter.join();
  EXPECT_GT(found, 0u);
  EXPECT_EQ(run.guids().size(), 2001u);
  EXPECT_NE(run.find(2000), nullptr);
}

}  // namespace
