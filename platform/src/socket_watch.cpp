#include "socket_watch.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>

#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"

namespace qv::detail {
namespace {

constexpr std::uint32_t kRearmable = kSelectRead | kSelectAccept | kSelectOob;

std::uint32_t epollMaskFor(std::uint32_t armed) {
  std::uint32_t mask = 0;
  if (armed & (kSelectRead | kSelectAccept)) mask |= EPOLLIN;
  if (armed & (kSelectWrite | kSelectConnect)) mask |= EPOLLOUT;
  if (armed & kSelectOob) mask |= EPOLLPRI;
  if (armed & kSelectClose) mask |= EPOLLRDHUP;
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
  const bool registered = it != selections_.end() && it->second.registered;
  Selection& selection = selections_[fd];
  selection = {window, messageId, events, events, registered};
  if (!apply(fd, selection)) {
    selections_.erase(fd);
    return false;
  }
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
  if ((s.armed & (kSelectRead | kSelectAccept)) && (epollEvents & (EPOLLIN | EPOLLERR))) {
    const bool accept = (s.armed & kSelectAccept) && isListening(fd);
    post(accept ? kSelectAccept : kSelectRead, 0);  // the read itself reports any error
    s.armed &= ~(kSelectRead | kSelectAccept);
  }
  if ((s.armed & kSelectWrite) && (epollEvents & EPOLLOUT)) {
    post(kSelectWrite, 0);
    s.armed &= ~kSelectWrite;
  }
  if ((s.armed & kSelectOob) && (epollEvents & EPOLLPRI)) {
    post(kSelectOob, 0);
    s.armed &= ~kSelectOob;
  }
  if ((s.armed & kSelectClose) && (epollEvents & (EPOLLRDHUP | EPOLLHUP))) {
    post(kSelectClose, mappedError(pendingSocketError(fd)));
    s.armed &= ~kSelectClose;
  }
  if (out.size() == before) {
    // A condition (an error or a hang-up) that no armed event stands for would wake the loop
    // again at once; watch nothing more until the socket is selected anew.
    forget(fd, s);
    return;
  }
  apply(fd, s);
}

void SocketWatch::afterDispatch(const Message& message) {
  auto it = selections_.find(static_cast<int>(message.wParam));
  if (it == selections_.end()) return;
  Selection& s = it->second;
  if (s.window != message.window || s.messageId != message.id) return;
  // Reading and accepting are one readiness: a message for either re-arms whichever is selected.
  std::uint32_t rearm = selectEvent(message.lParam) & kRearmable;
  if (rearm & (kSelectRead | kSelectAccept)) rearm |= kSelectRead | kSelectAccept;
  rearm &= s.events;
  if (rearm == 0 || (s.armed & rearm) == rearm) return;
  s.armed |= rearm;
  apply(it->first, s);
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
  const std::uint32_t mask = epollMaskFor(s.armed);
  if (mask == 0) {
    forget(fd, s);
    return true;
  }
  epoll_event ev{};
  ev.events = mask;
  ev.data.fd = fd;
  if (s.registered) {
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0) return true;
    if (errno != ENOENT) return false;  // the descriptor was closed and reused: register anew
  }
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    if (errno != EEXIST || epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) != 0) return false;
  }
  s.registered = true;
  return true;
}

void SocketWatch::forget(int fd, Selection& s) {
  if (s.registered) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  s.registered = false;
}

}  // namespace qv::detail
