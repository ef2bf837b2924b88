// The test records of one run, keyed by the guid of the provider each one tests. They outlive
// the run, for the results page, the reports and saving, until the next run replaces them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/test_job.h"
#include "qv/platform/types.h"

namespace qv::engine {

class TestRun {
 public:
  using Jobs = std::map<std::int32_t, std::unique_ptr<TestJob>>;

  explicit TestRun(WindowHandle notifyWindow) : notifyWindow_(notifyWindow) {}
  // Frees the records under the lock, so that a reader holding it finishes first.
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  TestJob* find(std::int32_t guid) const;
  // Takes ownership. False, and the job is dropped, when the guid already has a record.
  bool insert(std::int32_t guid, std::unique_ptr<TestJob> job);
  const Jobs& jobs() const { return jobs_; }

  // Taken by readers that may run while a worker writes its record. Re-entrant.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

  WindowHandle notifyWindow() const { return notifyWindow_; }

  // The guid of the worker being started; each worker reads its own here first.
  std::int32_t currentGuid = 0;

 private:
  Jobs jobs_;
  std::recursive_mutex mutex_;
  WindowHandle notifyWindow_;
};

}  // namespace qv::engine
