#include "netns_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qv::test {

NetnsListener::NetnsListener(const std::string& netns, const std::string& address, std::uint16_t port) {
  // setns changes only the calling thread, so a thread of its own does it and then ends.
  std::thread([&] {
    const int ns = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
      error_ = "cannot enter " + netns + ": " + std::strerror(errno);
      if (ns >= 0) close(ns);
      return;
    }
    close(ns);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 64) != 0) {
      error_ = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      return;
    }
    fd_ = fd;
  }).join();
}

NetnsListener::~NetnsListener() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace qv::test
