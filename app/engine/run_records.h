// The test records of one run, keyed by the guid of the provider each one tests. They outlive
// the run, for the results page, the reports and saving, until the next run replaces them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/job_record.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/types.h"

namespace qv::engine {

class TestRun {
 public:
  using Jobs = std::map<std::int32_t, std::unique_ptr<TestJob>>;

  // The run's threads post to notifyWindow; ownerWindow (the same when not given) owns the
  // message boxes they raise.
  explicit TestRun(WindowHandle notifyWindow, WindowHandle ownerWindow = 0)
      : notifyWindow_(notifyWindow), ownerWindow_(ownerWindow != 0 ? ownerWindow : notifyWindow) {}
  // Frees the records under the lock, so that a reader holding it finishes first.
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // Look-ups and inserts take the lock: the front end's thread inserts the record of a further
  // address while the next worker may be looking its own up. A record, once inserted, stays at
  // its address until the run is destroyed.
  TestJob* find(std::int32_t guid) const;
  // Takes ownership. False, and the job is dropped, when the guid already has a record.
  bool insert(std::int32_t guid, std::unique_ptr<TestJob> job);
  // The guids that have records, in ascending order.
  std::vector<std::int32_t> guids() const;

  // Taken by readers that may run while a worker writes its record. Re-entrant.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

  WindowHandle notifyWindow() const { return notifyWindow_; }
  WindowHandle ownerWindow() const { return ownerWindow_; }

  // The guid of the worker being started; each worker reads its own here first.
  // Atomic: a front end reads it to name the provider under test while the worker writes it.
  std::atomic<std::int32_t> currentGuid{0};
  // Whether the workers' route traces and port probes keep several requests in flight; set
  // before the first worker starts.
  bool overlappedProbes = false;
  // Which families the workers' name resolutions report; set before the first worker starts.
  ResolveFamilies addressFamilies = ResolveFamilies::Any;
  // Whether the port stage greets each open port's service and counts only those that answer.
  bool serviceChecks = false;
  // Checks a stream address; given by the front ends that check streams (so that the core
  // needs none of the stream libraries).
  std::function<stream::StreamResult(const stream::StreamRequest&)> streamChecker;

  // Further addresses that a worker has posted and the front end's thread has not yet taken
  // in; the run cannot end before each of them has a worker or has been dropped.
  std::atomic<int> furtherAddressesInFlight{0};

 private:
  Jobs jobs_;
  mutable std::recursive_mutex mutex_;
  WindowHandle notifyWindow_;
  WindowHandle ownerWindow_;
};

}  // namespace qv::engine
