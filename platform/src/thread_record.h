// One thread's queue: its posted messages, the sends waiting for it, its wake descriptor, its
// timers and its socket selections. Only posting and sending touch it from other threads.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "qv/platform/types.h"
#include "socket_watch.h"
#include "timer_list.h"

namespace qv::detail {

class ThreadRecord;

struct PendingSend {
  Message message;
  std::shared_ptr<ThreadRecord> sender;
  LResult result = 0;
  std::atomic<bool> done{false};
};

class ThreadRecord {
 public:
  explicit ThreadRecord(ThreadId id);
  ~ThreadRecord();
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;

  ThreadId id() const { return id_; }
  bool usable() const { return epoll_ >= 0 && wake_ >= 0; }
  int pollFd() const { return epoll_; }

  // Any thread.
  bool post(const Message& message);
  bool enqueueSend(const std::shared_ptr<PendingSend>& send);
  void wake();
  // The thread has ended: refuse further posts and answer the sends still waiting.
  void close();

  // Owning thread only.
  bool retrieve(Message& out, bool remove, int timeoutMs);
  void serviceSends();
  void waitForReply(const PendingSend& send);
  void setQuit(int exitCode);
  // Takes back the queued selection messages of one socket.
  void dropSocketMessages(int fd, WindowHandle window, std::uint32_t messageId);
  int msUntilNextTimer() const;

 private:
  const ThreadId id_;
  int epoll_ = -1;
  int wake_ = -1;

 public:
  TimerList timers;
  SocketWatch sockets{epoll_};

 private:
  void pollOnce(int timeoutMs);
  void drainWake();

  std::mutex mutex_;
  std::deque<Message> posted_;
  std::deque<std::shared_ptr<PendingSend>> sends_;
  bool open_ = true;
  bool quitPending_ = false;
  int quitCode_ = 0;
};

// The calling thread's record, made and registered on first use.
std::shared_ptr<ThreadRecord> currentRecord();
// The calling thread's record if it has one; does not make one.
ThreadRecord* currentRecordIfAny();
std::shared_ptr<ThreadRecord> findRecord(ThreadId id);

// For threads made by the runtime: a registered record made before the thread runs, installed
// as the thread's own when it starts, and ended explicitly when its procedure returns.
std::shared_ptr<ThreadRecord> makeRecord();
void adoptRecord(std::shared_ptr<ThreadRecord> record);
void endCurrentRecord();
void discardRecord(const std::shared_ptr<ThreadRecord>& record);

std::uint64_t monotonicMs();

}  // namespace qv::detail
