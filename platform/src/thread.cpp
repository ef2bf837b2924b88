#include "qv/platform/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "thread_record.h"

namespace qv {
namespace {

struct ThreadObject {
  ThreadHandle handle = 0;
  ThreadId id = 0;
  std::mutex mutex;
  std::condition_variable changed;
  int suspendCount = 0;
  bool started = false;
  bool endedUnstarted = false;
  bool ended = false;
  int exitCode = 0;
  ThreadProc proc;
  std::shared_ptr<detail::ThreadRecord> queue;
};

struct ThreadTable {
  std::mutex mutex;
  std::unordered_map<ThreadHandle, std::shared_ptr<ThreadObject>> threads;
  ThreadHandle next = 0x100;
  std::atomic<std::size_t> live{0};
};

ThreadTable& table() {
  static auto* instance = new ThreadTable;
  return *instance;
}

std::shared_ptr<ThreadObject> find(ThreadHandle handle) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.threads.find(handle);
  return it == t.threads.end() ? nullptr : it->second;
}

void threadMain(const std::shared_ptr<ThreadObject>& self) {
  detail::adoptRecord(self->queue);
  bool run;
  int exitCode;
  {
    std::unique_lock lock(self->mutex);
    self->changed.wait(lock, [&] { return self->started || self->endedUnstarted; });
    run = self->started;
    exitCode = self->exitCode;
  }
  if (run) exitCode = self->proc();
  self->proc = nullptr;  // what the procedure owned goes before anyone learns of the end
  detail::endCurrentRecord();
  self->queue.reset();
  {
    std::lock_guard lock(self->mutex);
    // No longer counted by the time anyone can see the end.
    table().live.fetch_sub(1);
    self->ended = true;
    self->exitCode = exitCode;
  }
  self->changed.notify_all();
}

}  // namespace

CreatedThread createThread(ThreadProc proc, bool suspended) {
  if (!proc) return {};
  auto queue = detail::makeRecord();
  if (!queue) return {};
  auto self = std::make_shared<ThreadObject>();
  self->id = queue->id();
  self->queue = queue;
  self->proc = std::move(proc);
  self->suspendCount = suspended ? 1 : 0;
  self->started = !suspended;

  auto& t = table();
  {
    std::lock_guard lock(t.mutex);
    ThreadHandle handle = t.next++;
    while (handle == 0 || t.threads.count(handle) != 0) handle = t.next++;
    self->handle = handle;
    t.threads.emplace(handle, self);
  }
  t.live.fetch_add(1);
  try {
    std::thread([self] { threadMain(self); }).detach();
  } catch (const std::system_error&) {
    t.live.fetch_sub(1);
    {
      std::lock_guard lock(t.mutex);
      t.threads.erase(self->handle);
    }
    self->proc = nullptr;
    detail::discardRecord(queue);
    return {};
  }
  return {self->handle, self->id};
}

int resumeThread(ThreadHandle thread) {
  auto self = find(thread);
  if (!self) return -1;
  std::lock_guard lock(self->mutex);
  const int previous = self->suspendCount;
  if (self->suspendCount > 0 && --self->suspendCount == 0 && !self->endedUnstarted && !self->started) {
    self->started = true;
    self->changed.notify_all();
  }
  return previous;
}

int suspendThread(ThreadHandle thread) {
  auto self = find(thread);
  if (!self) return -1;
  std::lock_guard lock(self->mutex);
  return self->suspendCount++;
}

bool endUnstartedThread(ThreadHandle thread, int exitCode) {
  auto self = find(thread);
  if (!self) return false;
  std::lock_guard lock(self->mutex);
  if (self->started || self->endedUnstarted) return false;
  self->endedUnstarted = true;
  self->exitCode = exitCode;
  self->changed.notify_all();
  return true;
}

bool waitForThread(ThreadHandle thread) {
  auto self = find(thread);
  if (!self) return false;
  std::unique_lock lock(self->mutex);
  self->changed.wait(lock, [&] { return self->ended; });
  return true;
}

bool threadHasEnded(ThreadHandle thread) {
  auto self = find(thread);
  if (!self) return false;
  std::lock_guard lock(self->mutex);
  return self->ended;
}

std::optional<int> threadExitCode(ThreadHandle thread) {
  auto self = find(thread);
  if (!self) return std::nullopt;
  std::lock_guard lock(self->mutex);
  if (!self->ended) return std::nullopt;
  return self->exitCode;
}

ThreadId threadIdOf(ThreadHandle thread) {
  auto self = find(thread);
  return self ? self->id : 0;
}

bool closeThreadHandle(ThreadHandle thread) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  return t.threads.erase(thread) != 0;
}

std::size_t liveThreadCount() { return table().live.load(); }

std::size_t openThreadHandleCount() {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  return t.threads.size();
}

}  // namespace qv
