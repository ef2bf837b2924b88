#include "engine/run_coordinator.h"
#include "common/ipv4_text.h"

#include "stream/service_check.h"

#include <arpa/inet.h>

#include <algorithm>
#include <deque>
#include <string>

#include "common/address_family_setting.h"
#include "common/probe_mode_setting.h"
#include "engine/provider_worker.h"
#include "engine/test_messages.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/text_table.h"
#include "qv/platform/window.h"

namespace qv::engine {

using catalogue::CHK_SELF;
using catalogue::Provider;

// One run: its records, its workers, its coordinator thread and the window its threads post to.
// That window relays to the notify window only while the run is the current one, so that a run
// winding down after a cancel never speaks into the next run.
struct TestCoordinator::Run {
  std::unique_ptr<TestRun> results;
  std::vector<std::unique_ptr<WorkerEntry>> workers;
  CreatedThread coordinator;
  WindowHandle relay = 0;
  bool current = true;                       // its notifications reach the notify window
  bool cancelled = false;                    // cancel-all: none of its workers starts any more
  bool closed = false;                       // under the worker lock: its coordinator thread takes no more workers
  std::vector<std::int32_t> cancelledGuids;  // providers cancelled one by one

  bool ended() const {
    if (coordinator.handle != 0 && !threadHasEnded(coordinator.handle)) return false;
    for (const auto& w : workers)
      if (w->thread != 0 && !threadHasEnded(w->thread)) return false;
    return true;
  }
  void closeHandles() {
    if (coordinator.handle != 0) closeThreadHandle(coordinator.handle);
    for (const auto& w : workers)
      if (w->thread != 0) closeThreadHandle(w->thread);
  }
};

namespace {

struct CoordinatorBlock {
  std::vector<WorkerEntry> initial;   // the run's workers when it began, in order
  std::vector<ThreadHandle> earlier;  // threads of earlier runs still winding down
  TestRun* results;
  bool* closed;               // under the worker lock
  WindowHandle notifyWindow;  // the run's relay
  std::recursive_mutex* workerLock;
};

// Takes WM_TEST_QUEUE_WORKER messages into the queue; true when WM_QUIT was among them.
bool takeQueuedWorkers(std::deque<WorkerEntry>& queue) {
  Message m;
  bool quit = false;
  while (peekMessage(m, true)) {
    if (m.window == 0 && m.id == WM_TEST_QUEUE_WORKER && m.wParam != 0)
      queue.push_back(*reinterpret_cast<const WorkerEntry*>(m.wParam));
    if (m.id == WM_QUIT) quit = true;
  }
  return quit;
}

int coordinatorMain(CoordinatorBlock block) {
  // Two runs' probes must never overlap: a cancelled worker of an earlier run may still be
  // stopping its probe.
  for (ThreadHandle thread : block.earlier) waitForThread(thread);
  std::deque<WorkerEntry> queue(block.initial.begin(), block.initial.end());
  std::unique_lock lock(*block.workerLock);
  bool waitedForAddresses = false;
  for (;;) {
    // Read before the queue: an address taken in after this has its worker queued already.
    const int inFlight = block.results->furtherAddressesInFlight.load();
    const bool quit = takeQueuedWorkers(queue);
    // The end of the queue is tested before the quit: a cancel-all while the last worker runs
    // still ends the run as finished. One that came while further addresses were awaited
    // cancels the run.
    if (queue.empty() && inFlight == 0 && !(quit && waitedForAddresses)) {
      *block.closed = true;
      postMessage(block.notifyWindow, WM_TEST_ALL_DONE, 0, 0);
      return 0;
    }
    if (quit) {
      *block.closed = true;
      return kWorkerNeverRan;
    }
    if (queue.empty()) {
      // Further addresses are on their way to the front end's thread: their workers come next.
      waitedForAddresses = true;
      lock.unlock();
      waitMessage(-1);
      lock.lock();
      continue;
    }
    waitedForAddresses = false;
    // Held from the look at the queue to the worker's start: a further address being added
    // pauses this thread.
    const WorkerEntry current = queue.front();
    queue.pop_front();
    resumeThread(current.thread);
    lock.unlock();
    waitForThread(current.thread);
    postMessage(block.notifyWindow, WM_TEST_PROVIDER_DONE,
                static_cast<WParam>(static_cast<std::uint32_t>(current.guid)), 0);
    lock.lock();
  }
}

// A worker that has run is only ever told to stop; one that never started is ended unstarted.
// Returns true for the latter.
bool stopWorker(const WorkerEntry& entry) {
  if (threadHasEnded(entry.thread)) return false;
  const int previous = suspendThread(entry.thread);
  if (previous > 0 && endUnstartedThread(entry.thread, kWorkerNeverRan)) {
    resumeThread(entry.thread);  // balance the count; the thread has ended
    return true;
  }
  resumeThread(entry.thread);
  postThreadMessage(entry.threadId, WM_TEST_CANCEL, 0, 0);
  return false;
}

// Ends a worker that has not started; one that has is left to run to its end.
void endIfUnstarted(const WorkerEntry& entry) {
  if (threadHasEnded(entry.thread)) return;
  if (suspendThread(entry.thread) > 0) endUnstartedThread(entry.thread, kWorkerNeverRan);
  resumeThread(entry.thread);
}

}  // namespace

std::unique_ptr<TestJob> makeTestJob(const Provider& p, std::int32_t requiredBandwidth) {
  auto job = std::make_unique<TestJob>();
  job->requiredBandwidth = requiredBandwidth;
  job->checks = p.checks;
  if (p.host.empty()) {
    job->displayName = p.name.empty() ? dottedAddress(p.address) : p.name;
    job->ipText = dottedAddress(p.address);
    job->needsResolve = false;
  } else {
    job->displayName = p.name.empty() ? p.host : p.name;
    job->hostName = p.host;
    job->needsResolve = true;
  }
  return job;
}

TestCoordinator::TestCoordinator(WindowHandle notifyWindow, RunObserver& observer)
    : notifyWindow_(notifyWindow), observer_(observer) {}

TestCoordinator::~TestCoordinator() { release(); }

bool TestCoordinator::running() const {
  if (!current_) return false;
  // Further addresses still queued for this thread belong to the run: each gets its row yet.
  if (current_->results->furtherAddressesInFlight.load() > 0) return true;
  return current_->coordinator.handle != 0 && !threadHasEnded(current_->coordinator.handle);
}

TestRun* TestCoordinator::results() const { return current_ ? current_->results.get() : nullptr; }

std::vector<std::int32_t> TestCoordinator::testedGuids() const {
  std::lock_guard lock(workerLock_);
  std::vector<std::int32_t> guids;
  if (current_)
    for (const auto& w : current_->workers) guids.push_back(w->guid);
  return guids;
}

std::optional<int> TestCoordinator::workerExitCode(std::int32_t guid) const {
  std::lock_guard lock(workerLock_);
  if (current_)
    for (const auto& w : current_->workers)
      if (w->guid == guid) return threadExitCode(w->thread);
  return std::nullopt;
}

WorkerEntry* TestCoordinator::addWorker(Run& run, std::int32_t guid) {
  auto entry = std::make_unique<WorkerEntry>();
  entry->run = run.results.get();
  entry->guid = guid;
  WorkerEntry* raw = entry.get();
  const CreatedThread thread = createThread([raw] { return runTestWorker(raw); }, true);
  if (thread.handle == 0) return nullptr;
  raw->thread = thread.handle;
  raw->threadId = thread.id;
  std::lock_guard lock(workerLock_);
  run.workers.push_back(std::move(entry));
  return raw;
}

void TestCoordinator::stopWorkers(Run& run, bool tellObserver) {
  run.cancelled = true;
  if (run.coordinator.id != 0) postThreadMessage(run.coordinator.id, WM_QUIT, 0, 0);
  std::lock_guard lock(workerLock_);
  for (const auto& w : run.workers)
    if (stopWorker(*w) && tellObserver) observer_.enableCancel(w->guid, false);
}

void TestCoordinator::retireCurrent() {
  if (!current_) return;
  current_->current = false;
  retired_.push_back(std::move(current_));
}

void TestCoordinator::freeEndedRetired() {
  for (auto it = retired_.begin(); it != retired_.end();) {
    Run& run = **it;
    // Once its coordinator thread has gone, a worker that never started never will.
    if (run.coordinator.handle == 0 || threadHasEnded(run.coordinator.handle)) {
      std::lock_guard lock(workerLock_);
      for (const auto& w : run.workers) endIfUnstarted(*w);
    }
    if (run.ended()) {
      run.closeHandles();
      if (run.relay != 0) destroyWindow(run.relay);
      it = retired_.erase(it);  // frees its records and entries
    } else {
      ++it;
    }
  }
}

LResult TestCoordinator::relay(Run& run, std::uint32_t id, WParam first, LParam second) {
  if (id == WM_TEST_EXTRA_ADDRESS || id == WM_TEST_EXTRA_ADDRESS6) {
    std::string text;
    if (id == WM_TEST_EXTRA_ADDRESS6) {
      text = textTableTake(static_cast<std::uint16_t>(second)).value_or(std::string());
    } else {
      text = dottedAddress(static_cast<std::uint32_t>(second));
    }
    if (run.current && !text.empty()) onExtraAddress(first, text);
    // Taken in (or dropped with its run): wake the coordinator thread, which may wait for it.
    run.results->furtherAddressesInFlight.fetch_sub(1);
    if (run.coordinator.id != 0) postThreadMessage(run.coordinator.id, WM_TEST_QUEUE_WORKER, 0, 0);
    return 0;
  }
  // A question of a run that was cancelled, or is no longer shown, or of a cancelled provider is
  // answered here, without a dialog: its worker ends.
  if (id == WM_TEST_ASK_ERROR) {
    const std::int32_t asking = run.results->currentGuid;  // one worker runs at a time
    const bool providerCancelled = std::find(run.cancelledGuids.begin(), run.cancelledGuids.end(), asking) !=
                                   run.cancelledGuids.end();
    if (!run.current || run.cancelled || providerCancelled) return kAnswerSkip;
  }
  if (run.current) return sendMessage(notifyWindow_, id, first, second);
  return 0;  // a run that is no longer shown: its news is dropped
}

bool TestCoordinator::beginRun(catalogue::ProviderCatalogue& catalogue, const Provider* singleHost) {
  // Only one run goes on at a time: the probes allow one socket probe in the process.
  if (current_ && !current_->cancelled && running()) stopWorkers(*current_, false);

  catalogue_ = &catalogue;
  singleHostMode_ = singleHost != nullptr;
  if (singleHost) singleHost_ = *singleHost;

  if (singleHostMode_) {
    observer_.insertProgress(singleHost_.name, singleHost_.guid, true);
  } else {
    const Provider* last = catalogue.providers().empty() ? nullptr : catalogue.providers().back().get();
    for (const auto& p : catalogue.providers())
      if (p->checks & CHK_SELF) observer_.insertProgress(p->name, p->guid, p.get() == last);
  }
  observer_.enableTestParams(false);
  observer_.enableViewResults(false);

  // The previous run's records go only once its threads have ended: one of them may still be
  // winding down after a cancel.
  retireCurrent();
  freeEndedRetired();
  std::vector<ThreadHandle> earlier;
  for (const auto& old : retired_) {
    if (old->coordinator.handle != 0) earlier.push_back(old->coordinator.handle);
    for (const auto& w : old->workers) earlier.push_back(w->thread);
  }

  auto run = std::make_unique<Run>();
  Run& fresh = *run;
  fresh.relay = createWindow([this, &fresh](WindowHandle, std::uint32_t id, WParam first, LParam second) -> LResult {
    return relay(fresh, id, first, second);
  });
  fresh.results = std::make_unique<TestRun>(fresh.relay, notifyWindow_);
  fresh.results->overlappedProbes = overlapOverride_.value_or(overlappedProbesSetting());
  fresh.results->addressFamilies = familiesOverride_.value_or(addressFamilySetting());
  fresh.results->serviceChecks = serviceOverride_.value_or(stream::serviceChecksSetting());
  current_ = std::move(run);
  bool made = fresh.relay != 0;
  std::vector<WorkerEntry> initial;
  {
    std::lock_guard lock(workerLock_);
    const auto add = [&](const Provider& p) {
      fresh.results->insert(p.guid, makeTestJob(p, catalogue.bandwidth()));
      WorkerEntry* entry = addWorker(fresh, p.guid);
      if (entry) initial.push_back(*entry);
      made = entry != nullptr && made;
    };
    if (singleHostMode_) {
      fresh.results->currentGuid = singleHost_.guid;
      add(singleHost_);
      if (streamRequest_) {
        TestJob* job = fresh.results->find(singleHost_.guid);
        job->streamCheck = true;
        job->streamRequest = *streamRequest_;
        fresh.results->streamChecker = streamChecker_;
      }
    } else {
      for (const auto& p : catalogue.providers())
        if (p->checks & CHK_SELF) add(*p);
    }
  }
  fresh.coordinator = createThread(
      [block = CoordinatorBlock{std::move(initial), std::move(earlier), fresh.results.get(), &fresh.closed, fresh.relay,
                                &workerLock_}] { return coordinatorMain(block); },
      false);
  if (fresh.coordinator.handle == 0) {
    fresh.closed = true;
    fresh.cancelled = true;
  }
  return made && fresh.coordinator.handle != 0;
}

void TestCoordinator::onExtraAddress(WParam first, const std::string& address) {
  const auto n = static_cast<std::int32_t>((static_cast<std::uint32_t>(first) >> 16) & 0xFFFF);
  const auto parentGuid = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) & 0xFFFF);
  std::lock_guard lock(workerLock_);  // the coordinator thread waits meanwhile
  if (!current_ || !catalogue_) return;
  Run& run = *current_;
  TestRun* results = run.results.get();
  // The parent is named by the low 16 bits of its guid.
  TestJob* parent = nullptr;
  std::int32_t sourceGuid = 0;
  for (const std::int32_t guid : results->guids())
    if ((static_cast<std::uint32_t>(guid) & 0xFFFF) == static_cast<std::uint32_t>(parentGuid)) {
      parent = results->find(guid);
      sourceGuid = guid;
    }
  if (!parent) return;

  auto job = std::make_unique<TestJob>();
  job->requiredBandwidth = parent->requiredBandwidth;
  job->checks = parent->checks;
  // Whole names, however long: a fixed buffer would cut them mid-character.
  job->displayName = parent->displayName + " [IP " + std::to_string(n + 1) + "]";
  job->ipText = address;
  job->needsResolve = false;
  const std::string displayName = job->displayName;

  Provider copy;
  if (singleHostMode_) {
    copy = singleHost_;
  } else if (const Provider* source = catalogue_->find(sourceGuid)) {
    copy = *source;
  }
  Provider& derived = catalogue_->addBack();
  const std::int32_t newGuid = derived.guid;
  derived = copy;
  derived.guid = newGuid;
  // The catalogue holds an IPv4 address as a number, an IPv6 one as its host text.
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    derived.address = v4.s_addr;
  } else {
    derived.address = 0;
    derived.host = address;
  }
  derived.derived = true;
  results->insert(newGuid, std::move(job));

  WorkerEntry* entry = addWorker(run, newGuid);
  observer_.insertProgress(displayName, newGuid, true);
  if (!entry) return;
  if (run.cancelled || run.closed) {
    // Nothing will run it: it ends here, and its row and record stay "not performed".
    endUnstartedThread(entry->thread, kWorkerNeverRan);
    resumeThread(entry->thread);  // lets the ended thread go
    observer_.enableCancel(newGuid, false);
    return;
  }
  postThreadMessage(run.coordinator.id, WM_TEST_QUEUE_WORKER, reinterpret_cast<WParam>(entry), 0);
}

void TestCoordinator::cancelTest(std::int32_t guid) {
  if (!current_) return;
  std::lock_guard lock(workerLock_);
  for (const auto& w : current_->workers) {
    if (w->guid != guid) continue;
    current_->cancelledGuids.push_back(guid);
    stopWorker(*w);
    return;
  }
}

void TestCoordinator::cancelAll() {
  if (!current_) return;
  stopWorkers(*current_, true);
  postMessage(current_->relay, WM_TEST_ENABLE_PARAMS, 1, 0);
  postMessage(current_->relay, WM_TEST_ENABLE_CANCELALL, 0, 0);
  postMessage(current_->relay, WM_TEST_ENABLE_RESULTS, 1, 0);
}

void TestCoordinator::release() {
  if (current_ && !current_->cancelled && running()) stopWorkers(*current_, false);
  retireCurrent();
  // Threads that still run may send to this thread (a status, a question); answer them while
  // waiting, so that they can end.
  while (!retired_.empty()) {
    freeEndedRetired();
    if (retired_.empty()) break;
    // Only workers send to this thread: once they have all ended, the coordinator threads (which
    // only post, and have been told to stop) are waited for at once rather than polled.
    bool workersLeft = false;
    for (const auto& run : retired_)
      for (const auto& w : run->workers) workersLeft = workersLeft || !threadHasEnded(w->thread);
    if (workersLeft) {
      waitMessage(5);
      continue;
    }
    for (const auto& run : retired_)
      if (run->coordinator.handle != 0) waitForThread(run->coordinator.handle);
  }
}

}  // namespace qv::engine
