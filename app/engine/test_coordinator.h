// A test run: one test record and one suspended worker per provider, the workers run strictly
// one after another on a coordinator thread, a further worker for every further address of a
// tested host, and cancelling one test or all. The front end owns the window that receives the
// run's notifications and calls the handlers below from that window's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/provider_catalogue.h"
#include "engine/test_run.h"
#include "engine/worker_entry.h"
#include "qv/platform/thread.h"

namespace qv::engine {

// What a front end shows of a run (the progress page, or the terminal).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void insertProgress(const std::string& name, std::int32_t guid, bool lastRow) = 0;
  virtual void enableTestParams(bool enabled) = 0;
  virtual void enableViewResults(bool enabled) = 0;
  virtual void enableCancel(std::int32_t guid, bool enabled) = 0;
};

// The test record of a provider: its identity, the bandwidth required and its choices.
std::unique_ptr<TestJob> makeTestJob(const catalogue::Provider& provider, std::int32_t requiredBandwidth);

class TestCoordinator {
 public:
  TestCoordinator(WindowHandle notifyWindow, RunObserver& observer);
  // Releases the run; waits for any thread of it still winding down.
  ~TestCoordinator();
  TestCoordinator(const TestCoordinator&) = delete;
  TestCoordinator& operator=(const TestCoordinator&) = delete;

  // Tests `singleHost` when it is given, else every provider of the catalogue selected for
  // testing. The catalogue gets derived entries for further addresses. False when no thread
  // could be made.
  bool beginRun(catalogue::ProviderCatalogue& catalogue, const catalogue::Provider* singleHost);

  // WM_TEST_EXTRA_ADDRESS.
  void onExtraAddress(WParam first, LParam second);
  void cancelTest(std::int32_t guid);
  void cancelAll();

  // Whether the coordinator thread of the current run still runs.
  bool running() const;
  // The current (or last) run's records; null before the first run.
  TestRun* results() const { return results_.get(); }
  bool singleHostMode() const { return singleHostMode_; }
  // The guids tested, in the order their workers were made (further addresses included).
  std::vector<std::int32_t> testedGuids() const;
  // The exit code of the current run's worker for a guid, once it has ended.
  std::optional<int> workerExitCode(std::int32_t guid) const;

  // Frees the run's records and worker entries, after every thread of them has ended; while it
  // waits it still answers what those threads send to the notify window's thread.
  void release();

 private:
  struct Run {
    std::unique_ptr<TestRun> results;
    std::vector<std::unique_ptr<WorkerEntry>> workers;
    CreatedThread coordinator;
    bool ended() const;
    void closeHandles();
  };
  WorkerEntry* addWorker(std::int32_t guid);
  void retireCurrent();
  void freeEndedRetired();

  WindowHandle notifyWindow_;
  RunObserver& observer_;
  catalogue::ProviderCatalogue* catalogue_ = nullptr;
  catalogue::Provider singleHost_;
  bool singleHostMode_ = false;

  mutable std::recursive_mutex workerLock_;  // guards the worker entries; the coordinator thread takes it too
  std::vector<std::unique_ptr<WorkerEntry>> workers_;
  std::unique_ptr<TestRun> results_;
  CreatedThread coordinator_;
  std::vector<Run> retired_;  // earlier runs whose threads had not all ended
};

}  // namespace qv::engine
