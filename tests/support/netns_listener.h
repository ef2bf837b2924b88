// A TCP listener inside another network namespace, held by this process: a thread enters the
// namespace only to make the socket, which stays in that namespace afterwards. The kernel
// completes connections to it from the backlog, so nobody needs to accept them.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

class NetnsListener {
 public:
  NetnsListener(const std::string& netns, const std::string& address, std::uint16_t port);
  ~NetnsListener();
  NetnsListener(const NetnsListener&) = delete;
  NetnsListener& operator=(const NetnsListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace qv::test
