#include "common/ipv4_text.h"
#include "engine/test_coordinator.h"

#include <arpa/inet.h>

#include <cstdio>
#include <deque>

#include "engine/test_messages.h"
#include "engine/test_worker.h"
#include "qv/platform/message_queue.h"

namespace qv::engine {
namespace {

using catalogue::CHK_SELF;
using catalogue::Provider;

struct CoordinatorBlock {
  std::vector<std::unique_ptr<WorkerEntry>>* workers;
  WindowHandle notifyWindow;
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
  std::deque<WorkerEntry> queue;
  std::unique_lock lock(*block.workerLock);
  for (const auto& entry : *block.workers) queue.push_back(*entry);
  for (;;) {
    // Held from here to the worker's start: a further address being added pauses this thread.
    if (queue.empty()) {
      postMessage(block.notifyWindow, WM_TEST_ALL_DONE, 0, 0);
      return 0;
    }
    // A worker queued meanwhile is kept, not dropped with the look for a quit.
    if (takeQueuedWorkers(queue)) return kWorkerNeverRan;
    const WorkerEntry current = queue.front();
    resumeThread(current.thread);
    lock.unlock();
    waitForThread(current.thread);
    postMessage(block.notifyWindow, WM_TEST_PROVIDER_DONE, static_cast<WParam>(static_cast<std::uint32_t>(current.guid)),
                0);
    lock.lock();
    queue.pop_front();
    Message m;
    while (peekMessage(m, false) && m.window == 0 && m.id == WM_TEST_QUEUE_WORKER) {
      peekMessage(m, true);
      if (m.wParam != 0) queue.push_back(*reinterpret_cast<const WorkerEntry*>(m.wParam));
    }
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

bool TestCoordinator::Run::ended() const {
  if (coordinator.handle != 0 && !threadHasEnded(coordinator.handle)) return false;
  for (const auto& w : workers)
    if (w->thread != 0 && !threadHasEnded(w->thread)) return false;
  return true;
}

void TestCoordinator::Run::closeHandles() {
  if (coordinator.handle != 0) closeThreadHandle(coordinator.handle);
  for (const auto& w : workers)
    if (w->thread != 0) closeThreadHandle(w->thread);
}

TestCoordinator::TestCoordinator(WindowHandle notifyWindow, RunObserver& observer)
    : notifyWindow_(notifyWindow), observer_(observer) {}

TestCoordinator::~TestCoordinator() { release(); }

bool TestCoordinator::running() const {
  return coordinator_.handle != 0 && !threadHasEnded(coordinator_.handle);
}

std::vector<std::int32_t> TestCoordinator::testedGuids() const {
  std::lock_guard lock(workerLock_);
  std::vector<std::int32_t> guids;
  for (const auto& w : workers_) guids.push_back(w->guid);
  return guids;
}

std::optional<int> TestCoordinator::workerExitCode(std::int32_t guid) const {
  std::lock_guard lock(workerLock_);
  for (const auto& w : workers_)
    if (w->guid == guid) return threadExitCode(w->thread);
  return std::nullopt;
}

WorkerEntry* TestCoordinator::addWorker(std::int32_t guid) {
  auto entry = std::make_unique<WorkerEntry>();
  entry->run = results_.get();
  entry->guid = guid;
  WorkerEntry* raw = entry.get();
  const CreatedThread thread = createThread([raw] { return runTestWorker(raw); }, true);
  if (thread.handle == 0) return nullptr;
  raw->thread = thread.handle;
  raw->threadId = thread.id;
  std::lock_guard lock(workerLock_);
  workers_.push_back(std::move(entry));
  return raw;
}

void TestCoordinator::retireCurrent() {
  std::lock_guard lock(workerLock_);
  if (!results_ && workers_.empty()) return;
  retired_.push_back(Run{std::move(results_), std::move(workers_), coordinator_});
  workers_.clear();
  coordinator_ = {};
}

void TestCoordinator::freeEndedRetired() {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (it->ended()) {
      it->closeHandles();
      it = retired_.erase(it);  // frees its records and entries
    } else {
      ++it;
    }
  }
}

bool TestCoordinator::beginRun(catalogue::ProviderCatalogue& catalogue, const Provider* singleHost) {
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

  results_ = std::make_unique<TestRun>(notifyWindow_);
  bool made = true;
  {
    std::lock_guard lock(workerLock_);
    const auto add = [&](const Provider& p) {
      results_->insert(p.guid, makeTestJob(p, catalogue.bandwidth()));
      made = addWorker(p.guid) != nullptr && made;
    };
    if (singleHostMode_) {
      results_->currentGuid = singleHost_.guid;
      add(singleHost_);
    } else {
      for (const auto& p : catalogue.providers())
        if (p->checks & CHK_SELF) add(*p);
    }
  }
  coordinator_ = createThread(
      [block = CoordinatorBlock{&workers_, notifyWindow_, &workerLock_}] { return coordinatorMain(block); }, false);
  return made && coordinator_.handle != 0;
}

void TestCoordinator::onExtraAddress(WParam first, LParam second) {
  const auto n = static_cast<std::int32_t>((static_cast<std::uint32_t>(first) >> 16) & 0xFFFF);
  const auto parentGuid = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) & 0xFFFF);
  const auto address = static_cast<std::uint32_t>(second);
  std::lock_guard lock(workerLock_);  // the coordinator thread waits meanwhile
  if (!results_ || !catalogue_) return;
  // The parent is named by the low 16 bits of its guid.
  TestJob* parent = nullptr;
  for (const auto& [guid, job] : results_->jobs())
    if ((static_cast<std::uint32_t>(guid) & 0xFFFF) == static_cast<std::uint32_t>(parentGuid)) parent = job.get();
  if (!parent) return;

  auto job = std::make_unique<TestJob>();
  job->requiredBandwidth = parent->requiredBandwidth;
  job->checks = parent->checks;
  char name[512];
  std::snprintf(name, sizeof name, "%s [IP %d]", parent->displayName.c_str(), n + 1);
  job->displayName = name;
  job->ipText = dottedAddress(address);
  job->needsResolve = false;
  const std::string displayName = job->displayName;

  std::int32_t sourceGuid = 0;
  for (const auto& [guid, j] : results_->jobs())
    if (j.get() == parent) sourceGuid = guid;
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
  derived.address = address;
  derived.derived = true;
  results_->insert(newGuid, std::move(job));

  if (WorkerEntry* entry = addWorker(newGuid))
    postThreadMessage(coordinator_.id, WM_TEST_QUEUE_WORKER, reinterpret_cast<WParam>(entry), 0);
  observer_.insertProgress(displayName, newGuid, true);
}

void TestCoordinator::cancelTest(std::int32_t guid) {
  std::lock_guard lock(workerLock_);
  for (const auto& w : workers_) {
    if (w->guid != guid) continue;
    stopWorker(*w);
    return;
  }
}

void TestCoordinator::cancelAll() {
  postThreadMessage(coordinator_.id, WM_QUIT, 0, 0);
  {
    std::lock_guard lock(workerLock_);
    for (const auto& w : workers_)
      if (stopWorker(*w)) observer_.enableCancel(w->guid, false);
  }
  postMessage(notifyWindow_, WM_TEST_ENABLE_PARAMS, 1, 0);
  postMessage(notifyWindow_, WM_TEST_ENABLE_CANCELALL, 0, 0);
  postMessage(notifyWindow_, WM_TEST_ENABLE_RESULTS, 1, 0);
}

void TestCoordinator::release() {
  retireCurrent();
  // Threads that still run may send to this thread (a status, a question); answer them while
  // waiting, so that they can end.
  while (!retired_.empty()) {
    freeEndedRetired();
    if (!retired_.empty()) waitMessage(20);
  }
}

}  // namespace qv::engine
