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
#include "engine/run_records.h"
#include "engine/worker_entry.h"
#include "qv/platform/probe_mode.h"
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
  // Cancels a run that still goes on, then releases it.
  ~TestCoordinator();
  TestCoordinator(const TestCoordinator&) = delete;
  TestCoordinator& operator=(const TestCoordinator&) = delete;

  // Tests `singleHost` when it is given, else every provider of the catalogue selected for
  // testing. The catalogue gets derived entries for further addresses. False when no thread
  // could be made. A run that still goes on is cancelled first; its first worker starts only
  // once every thread of earlier runs has ended, and nothing of an earlier run reaches the
  // notify window any more.
  bool beginRun(catalogue::ProviderCatalogue& catalogue, const catalogue::Provider* singleHost);
  // Runs begun from now on probe overlapped, or not, whatever the setting says (which each run
  // reads when it begins otherwise).
  void overrideOverlappedProbes(bool overlapped) { overlapOverride_ = overlapped; }
  // The families the runs resolve to, in place of the addressFamily setting.
  void overrideAddressFamilies(ResolveFamilies families) { familiesOverride_ = families; }
  // The same for the service checks behind the port stage (the setting serviceChecks).
  void overrideServiceChecks(bool on) { serviceOverride_ = on; }
  // The single host of runs begun from now on checks this stream address in place of its
  // ports, through `checker`.
  void checkStream(const stream::StreamRequest& request,
                   std::function<stream::StreamResult(const stream::StreamRequest&)> checker) {
    streamRequest_ = request;
    streamChecker_ = std::move(checker);
  }

  // A further address of a tested host (WM_TEST_EXTRA_ADDRESS, WM_TEST_EXTRA_ADDRESS6): a row, a record and a worker.
  // The coordinator takes these messages itself; they no longer reach the notify window. After
  // a cancel-all, or once the run has ended, the worker is ended before it starts.
  void onExtraAddress(WParam first, const std::string& address);
  void cancelTest(std::int32_t guid);
  void cancelAll();

  // Whether the current run goes on: its coordinator thread runs, or further addresses of it are
  // still on their way to this thread (keep handling messages until they have arrived).
  bool running() const;
  // The current (or last) run's records; null before the first run.
  TestRun* results() const;
  bool singleHostMode() const { return singleHostMode_; }
  // The guids tested, in the order their workers were made (further addresses included).
  std::vector<std::int32_t> testedGuids() const;
  // The exit code of the current run's worker for a guid, once it has ended.
  std::optional<int> workerExitCode(std::int32_t guid) const;

  // Frees the run's records and worker entries, after every thread of them has ended (a run
  // that still goes on is cancelled first, and workers that can no longer run are ended); while
  // it waits it still answers what those threads send to the notify window's thread.
  void release();

 private:
  struct Run;
  WorkerEntry* addWorker(Run& run, std::int32_t guid);
  void stopWorkers(Run& run, bool tellObserver);
  void retireCurrent();
  void freeEndedRetired();
  LResult relay(Run& run, std::uint32_t id, WParam first, LParam second);

  WindowHandle notifyWindow_;
  RunObserver& observer_;
  catalogue::ProviderCatalogue* catalogue_ = nullptr;
  catalogue::Provider singleHost_;
  bool singleHostMode_ = false;
  std::optional<bool> overlapOverride_;
  std::optional<ResolveFamilies> familiesOverride_;
  std::optional<bool> serviceOverride_;
  std::optional<stream::StreamRequest> streamRequest_;
  std::function<stream::StreamResult(const stream::StreamRequest&)> streamChecker_;

  mutable std::recursive_mutex workerLock_;  // guards the worker entries; the coordinator thread takes it too
  std::unique_ptr<Run> current_;
  std::vector<std::unique_ptr<Run>> retired_;  // earlier runs whose threads had not all ended
};

}  // namespace qv::engine
