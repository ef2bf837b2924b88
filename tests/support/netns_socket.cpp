#include "netns_socket.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace qv::test {

bool runIn(const std::string& netns, void (*what)(void*), void* context) {
  bool entered = false;
  int savedErrno = 0;
  // A thread of its own: setns changes the namespace of the calling thread only, and that
  // thread ends with it, so no thread of the test is left in the wrong namespace.
  std::thread([&] {
    const int fd = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
      savedErrno = errno;
      if (fd >= 0) close(fd);
      return;
    }
    close(fd);
    entered = true;
    what(context);
    savedErrno = errno;
  }).join();
  errno = savedErrno;
  return entered;
}

int socketIn(const std::string& netns, int domain, int type, int protocol) {
  struct Call {
    int domain, type, protocol, result = -1, error = 0;
  } call{domain, type, protocol};
  const bool entered = runIn(
      netns,
      [](void* p) {
        auto* c = static_cast<Call*>(p);
        c->result = socket(c->domain, c->type | SOCK_CLOEXEC, c->protocol);
        c->error = errno;
      },
      &call);
  if (!entered) return -1;
  errno = call.error;
  return call.result;
}

}  // namespace qv::test
