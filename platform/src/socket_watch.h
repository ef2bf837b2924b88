// The socket selections of one thread: which socket reports which events to which window.
//
// Sockets are watched level-triggered. A read-like event is not reported again while its
// message waits to be dispatched; only when the socket stays readable meanwhile (a handler that
// runs a nested loop before reading) is it taken out of the epoll set until that dispatch, so the
// usual cycle of report, dispatch and read costs no epoll_ctl at all.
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
  // The window and message of a socket's selection, if it has one.
  bool selectionOf(int fd, WindowHandle& window, std::uint32_t& messageId) const;

  // Turns epoll readiness into the selection messages it stands for.
  void onReady(int fd, std::uint32_t epollEvents, std::vector<Message>& out);

  // Re-arms the read-like event that a dispatched message reported.
  void afterDispatch(const Message& message);

  void dropWindow(WindowHandle window);
  bool empty() const { return selections_.empty(); }

 private:
  struct Selection {
    WindowHandle window = 0;
    std::uint32_t messageId = 0;
    std::uint32_t events = 0;  // as selected
    std::uint32_t armed = 0;   // what may be reported now
    bool quiet = false;        // readable while its read message is still undispatched
    bool parked = false;       // an error or hang-up that no armed event stands for
    bool registered = false;
    std::uint32_t mask = 0;  // what the epoll set watches
  };
  bool apply(int fd, Selection& selection);
  void forget(int fd, Selection& selection);

  int epoll_;
  std::unordered_map<int, Selection> selections_;
};

}  // namespace qv::detail
