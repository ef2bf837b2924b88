// A listener on a free loopback port that nothing should reach: pages, reports and documents that
// must load nothing from outside are given its address, and the test asks whether anybody came.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace qv::test {

class LoopbackTrap {
 public:
  LoopbackTrap() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackTrap() {
    if (hangingUp_.joinable()) {
      shutdown(fd_, SHUT_RDWR);  // ends the accept below
      hangingUp_.join();
    }
    if (fd_ >= 0) close(fd_);
  }
  LoopbackTrap(const LoopbackTrap&) = delete;
  LoopbackTrap& operator=(const LoopbackTrap&) = delete;

  bool ok() const { return port_ != 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // Whether anybody connected within waitMs; `request` gets the start of what the first caller sent.
  bool reachedWithin(int waitMs, std::string* request = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    const int peer = accept(fd_, nullptr, nullptr);
    if (peer >= 0 && request) {
      char buffer[512] = {};
      pollfd q{peer, POLLIN, 0};
      if (poll(&q, 1, 1000) > 0)
        *request = std::string(buffer,
                               static_cast<std::size_t>(std::max<ssize_t>(0, read(peer, buffer, sizeof buffer - 1))));
    }
    if (peer >= 0) close(peer);
    return true;
  }

  // From now on hangs up on every caller at once, so that a client that does come fails instead
  // of waiting for an answer; someoneCame() tells whether anybody did. (Not with reachedWithin.)
  void hangUpOnCallers() {
    hangingUp_ = std::thread([this] {
      for (;;) {
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer < 0) return;
        ++callers_;
        close(peer);
      }
    });
  }
  bool someoneCame() const { return callers_ != 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> callers_{0};
  std::thread hangingUp_;
};

}  // namespace qv::test
