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
    // An IPv6 literal listens over IPv6 (and only there), a dotted address over IPv4.
    const bool ipv6 = address.find(':') != std::string::npos;
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage storage{};
    socklen_t length;
    if (ipv6) {
      auto& local = reinterpret_cast<sockaddr_in6&>(storage);
      local.sin6_family = AF_INET6;
      local.sin6_port = htons(port);
      inet_pton(AF_INET6, address.c_str(), &local.sin6_addr);
      setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
      length = sizeof local;
    } else {
      auto& local = reinterpret_cast<sockaddr_in&>(storage);
      local.sin_family = AF_INET;
      local.sin_port = htons(port);
      inet_pton(AF_INET, address.c_str(), &local.sin_addr);
      length = sizeof local;
    }
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 64) != 0) {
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
