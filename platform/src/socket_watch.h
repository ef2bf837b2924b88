// The socket selections of one thread: which socket reports which events to which window, kept
// in the thread's epoll set only while an event is armed.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qv/platform/types.h"

namespace qv::detail {

class SocketWatch {
 public:
  explicit SocketWatch(int epollFd) : epoll_(epollFd) {}

  bool select(int fd, WindowHandle window, std::uint32_t messageId, std::uint32_t events);

  // Turns epoll readiness into the selection messages it stands for.
  void onReady(int fd, std::uint32_t epollEvents, std::vector<Message>& out);

  // Re-arms the read-like event that a dispatched message reported.
  void afterDispatch(const Message& message);

  void dropWindow(WindowHandle window);
  bool empty() const { return selections_.empty(); }

 private:
  struct Selection {
    WindowHandle window;
    std::uint32_t messageId;
    std::uint32_t events;
    std::uint32_t armed;
    bool registered;
  };
  bool apply(int fd, Selection& selection);
  void forget(int fd, Selection& selection);

  int epoll_;
  std::unordered_map<int, Selection> selections_;
};

}  // namespace qv::detail
