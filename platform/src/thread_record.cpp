#include "thread_record.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <unordered_map>

#include "qv/platform/message_queue.h"
#include "window_registry.h"

namespace qv::detail {
namespace {

struct RecordRegistry {
  std::mutex mutex;
  std::unordered_map<ThreadId, std::weak_ptr<ThreadRecord>> records;
  ThreadId nextId = 1;
};

// Never destroyed: threads that outlive main must still find it.
RecordRegistry& registry() {
  static auto* instance = new RecordRegistry;
  return *instance;
}

void unregister(ThreadId id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.records.erase(id);
}

void endRecord(const std::shared_ptr<ThreadRecord>& record) {
  destroyWindowsOwnedBy(record->id());
  record->close();
  unregister(record->id());
}

// Threads the runtime did not make end their record when they exit.
struct CurrentRecord {
  std::shared_ptr<ThreadRecord> record;
  ~CurrentRecord() {
    if (record) endRecord(record);
  }
};
thread_local CurrentRecord tlsCurrent;

}  // namespace

std::uint64_t monotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ThreadRecord::ThreadRecord(ThreadId id)
    : id_(id), epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0) {
      ::close(wake_);
      wake_ = -1;
    }
  }
}

ThreadRecord::~ThreadRecord() {
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

bool ThreadRecord::post(const Message& message) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    posted_.push_back(message);
  }
  wake();
  return true;
}

bool ThreadRecord::enqueueSend(const std::shared_ptr<PendingSend>& send) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    sends_.push_back(send);
  }
  wake();
  return true;
}

void ThreadRecord::wake() {
  const std::uint64_t one = 1;
  // A full counter already means "awake"; nothing is lost when the write fails.
  [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void ThreadRecord::drainWake() {
  std::uint64_t count;
  [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
}

void ThreadRecord::close() {
  std::deque<std::shared_ptr<PendingSend>> unanswered;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    unanswered.swap(sends_);
    posted_.clear();
  }
  for (auto& send : unanswered) {
    send->result = 0;
    send->done.store(true);
    send->sender->wake();
  }
}

void ThreadRecord::serviceSends() {
  for (;;) {
    std::shared_ptr<PendingSend> send;
    {
      std::lock_guard lock(mutex_);
      if (sends_.empty()) return;
      send = std::move(sends_.front());
      sends_.pop_front();
    }
    send->result = callWindowProc(send->message);
    send->done.store(true);
    send->sender->wake();
  }
}

void ThreadRecord::waitForReply(const PendingSend& send) {
  while (!send.done.load()) {
    serviceSends();
    if (send.done.load()) break;
    // Only the wake descriptor: socket readiness must not spin this wait.
    pollfd p{wake_, POLLIN, 0};
    if (::poll(&p, 1, -1) > 0) drainWake();
  }
}

void ThreadRecord::setQuit(int exitCode) {
  {
    std::lock_guard lock(mutex_);
    quitPending_ = true;
    quitCode_ = exitCode;
  }
  wake();
}

void ThreadRecord::dropSocketMessages(int fd, WindowHandle window, std::uint32_t messageId) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [&](const Message& m) {
    return m.window == window && m.id == messageId && m.wParam == static_cast<WParam>(fd);
  });
}

int ThreadRecord::msUntilNextTimer() const { return timers.msUntilNext(monotonicMs()); }

void ThreadRecord::pollOnce(int timeoutMs) {
  epoll_event events[16];
  const int n = epoll_wait(epoll_, events, 16, timeoutMs);
  if (n <= 0) return;
  std::vector<Message> ready;
  for (int i = 0; i < n; ++i) {
    if (events[i].data.fd == wake_) {
      drainWake();
    } else {
      sockets.onReady(events[i].data.fd, events[i].events, ready);
    }
  }
  if (ready.empty()) return;
  std::lock_guard lock(mutex_);
  posted_.insert(posted_.end(), ready.begin(), ready.end());
}

bool ThreadRecord::retrieve(Message& out, bool remove, int timeoutMs) {
  const std::uint64_t start = monotonicMs();
  bool justPolled = false;
  for (;;) {
    serviceSends();
    std::uint64_t now = monotonicMs();
    bool pending;
    {
      std::lock_guard lock(mutex_);
      pending = !posted_.empty() || quitPending_;
    }
    // Before anything queued or a due timer is taken, ready sockets join the queue: so they are
    // not starved by a stream of posts, come before timers, and are seen as early as possible.
    // With nothing to take, the blocking wait below harvests them instead.
    if (!justPolled && !sockets.empty() && (pending || timers.msUntilNext(now) == 0)) pollOnce(0);
    {
      std::lock_guard lock(mutex_);
      if (!posted_.empty()) {
        out = posted_.front();
        if (remove) posted_.pop_front();
        return true;
      }
      if (quitPending_) {
        out = Message{0, WM_QUIT, static_cast<WParam>(quitCode_), 0};
        if (remove) quitPending_ = false;
        return true;
      }
    }
    now = monotonicMs();
    if (auto timer = timers.takeDue(now, remove)) {
      out = *timer;
      return true;
    }
    // A look without waiting still clears a stale wake-up, so that a loop that waits on
    // messageQueueFd() elsewhere is not woken again and again by it.
    if (timeoutMs == 0 && !justPolled) {
      pollOnce(0);
      justPolled = true;
      continue;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const std::uint64_t elapsed = now - start;
      if (elapsed >= static_cast<std::uint64_t>(timeoutMs)) return false;
      wait = static_cast<int>(static_cast<std::uint64_t>(timeoutMs) - elapsed);
    }
    const int timerWait = timers.msUntilNext(now);
    if (timerWait >= 0 && (wait < 0 || timerWait < wait)) wait = timerWait;
    pollOnce(wait);
    justPolled = true;
  }
}

std::shared_ptr<ThreadRecord> makeRecord() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  ThreadId id = r.nextId++;
  while (id == 0 || r.records.count(id) != 0) id = r.nextId++;
  auto record = std::make_shared<ThreadRecord>(id);
  if (!record->usable()) return nullptr;
  r.records[id] = record;
  return record;
}

void adoptRecord(std::shared_ptr<ThreadRecord> record) { tlsCurrent.record = std::move(record); }

void endCurrentRecord() {
  if (!tlsCurrent.record) return;
  auto record = std::move(tlsCurrent.record);
  endRecord(record);
}

void discardRecord(const std::shared_ptr<ThreadRecord>& record) { endRecord(record); }

std::shared_ptr<ThreadRecord> currentRecord() {
  if (!tlsCurrent.record) tlsCurrent.record = makeRecord();
  return tlsCurrent.record;
}

ThreadRecord* currentRecordIfAny() { return tlsCurrent.record.get(); }

std::shared_ptr<ThreadRecord> findRecord(ThreadId id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.records.find(id);
  return it == r.records.end() ? nullptr : it->second.lock();
}

}  // namespace qv::detail
