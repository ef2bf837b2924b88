#include "socket_watch.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>

#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"

namespace qv::detail {
namespace {

constexpr std::uint32_t kReadLike = kSelectRead | kSelectAccept;
constexpr std::uint32_t kRearmable = kReadLike | kSelectOob;
constexpr std::uint32_t kOnce = kSelectWrite | kSelectConnect | kSelectClose;

std::uint32_t epollMaskFor(std::uint32_t events) {
  std::uint32_t mask = 0;
  if (events & kReadLike) mask |= EPOLLIN;
  if (events & (kSelectWrite | kSelectConnect)) mask |= EPOLLOUT;
  if (events & kSelectOob) mask |= EPOLLPRI;
  if (events & kSelectClose) mask |= EPOLLRDHUP;
  return mask;
}

int pendingSocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

bool isListening(int fd) {
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

std::uint32_t mappedError(int error) {
  return error == 0 ? 0u : static_cast<std::uint32_t>(socketErrorFromErrno(error));
}

}  // namespace

bool SocketWatch::select(int fd, WindowHandle window, std::uint32_t messageId, std::uint32_t events) {
  auto it = selections_.find(fd);
  if (events == 0) {
    if (it != selections_.end()) {
      forget(fd, it->second);
      selections_.erase(it);
    }
    return true;
  }
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) return false;
  Selection& selection = selections_[fd];
  const bool registered = selection.registered;
  const std::uint32_t mask = selection.mask;
  selection = Selection{window, messageId, events, events};
  selection.registered = registered;
  selection.mask = mask;
  if (!apply(fd, selection)) {
    forget(fd, selection);
    selections_.erase(fd);
    return false;
  }
  return true;
}

bool SocketWatch::selectionOf(int fd, WindowHandle& window, std::uint32_t& messageId) const {
  auto it = selections_.find(fd);
  if (it == selections_.end()) return false;
  window = it->second.window;
  messageId = it->second.messageId;
  return true;
}

void SocketWatch::onReady(int fd, std::uint32_t epollEvents, std::vector<Message>& out) {
  auto it = selections_.find(fd);
  if (it == selections_.end()) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    return;
  }
  Selection& s = it->second;
  const auto post = [&](std::uint32_t event, std::uint32_t error) {
    out.push_back({s.window, s.messageId, static_cast<WParam>(fd), makeSelectParam(event, error)});
  };
  const std::size_t before = out.size();
  bool quieted = false;

  if ((s.armed & kSelectConnect) && (epollEvents & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    const int error = pendingSocketError(fd);
    post(kSelectConnect, mappedError(error));
    s.armed &= ~kSelectConnect;
    // As with the classic asynchronous select, a made connection is also writable.
    if (error == 0 && (s.armed & kSelectWrite)) {
      post(kSelectWrite, 0);
      s.armed &= ~kSelectWrite;
    }
  }
  if ((s.events & kReadLike) && (epollEvents & (EPOLLIN | EPOLLERR))) {
    if (s.armed & kReadLike) {
      const bool accept = (s.events & kSelectAccept) && isListening(fd);
      post(accept ? kSelectAccept : kSelectRead, 0);  // the read itself reports any error
      s.armed &= ~kReadLike;
    } else {
      quieted = s.quiet = true;
    }
  }
  if ((s.events & kSelectOob) && (epollEvents & EPOLLPRI)) {
    if (s.armed & kSelectOob) {
      post(kSelectOob, 0);
      s.armed &= ~kSelectOob;
    } else {
      quieted = s.quiet = true;
    }
  }
  if ((s.armed & kSelectWrite) && (epollEvents & EPOLLOUT)) {
    post(kSelectWrite, 0);
    s.armed &= ~kSelectWrite;
  }
  if ((s.armed & kSelectClose) && (epollEvents & (EPOLLRDHUP | EPOLLHUP))) {
    post(kSelectClose, mappedError(pendingSocketError(fd)));
    s.armed &= ~kSelectClose;
  }
  // A condition that nothing stands for would wake the loop again at once: stop watching the
  // socket until it is selected anew.
  if (out.size() == before && !quieted) s.parked = true;
  apply(fd, s);
}

void SocketWatch::afterDispatch(const Message& message) {
  auto it = selections_.find(static_cast<int>(message.wParam));
  if (it == selections_.end()) return;
  Selection& s = it->second;
  if (s.window != message.window || s.messageId != message.id) return;
  // Reading and accepting are one readiness: a message for either re-arms whichever is selected.
  std::uint32_t rearm = selectEvent(message.lParam) & kRearmable;
  if (rearm & kReadLike) rearm |= kReadLike;
  rearm &= s.events;
  if (rearm == 0) return;
  s.armed |= rearm;
  if (s.quiet) {
    s.quiet = false;
    apply(it->first, s);
  }
}

void SocketWatch::dropWindow(WindowHandle window) {
  for (auto it = selections_.begin(); it != selections_.end();) {
    if (it->second.window == window) {
      forget(it->first, it->second);
      it = selections_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SocketWatch::apply(int fd, Selection& s) {
  // Read-like events stay watched while their message is pending, unless that made us quiet.
  const std::uint32_t watched = s.parked ? 0 : (s.armed & kOnce) | (s.quiet ? 0 : s.events & kRearmable);
  const std::uint32_t mask = epollMaskFor(watched);
  if (s.registered && mask == s.mask) return true;
  if (mask == 0) {  // errors and hang-ups are reported whatever the mask: leave the set
    forget(fd, s);
    return true;
  }
  epoll_event ev{};
  ev.events = mask;
  ev.data.fd = fd;
  if (s.registered) {
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0) {
      s.mask = mask;
      return true;
    }
    if (errno != ENOENT) return false;  // the descriptor was closed and reused: register anew
  }
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0 &&
      (errno != EEXIST || epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) != 0))
    return false;
  s.registered = true;
  s.mask = mask;
  return true;
}

void SocketWatch::forget(int fd, Selection& s) {
  if (s.registered) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  s.registered = false;
  s.mask = 0;
}

}  // namespace qv::detail
