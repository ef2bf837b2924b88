// A server program run inside a network namespace for one test, in a process group of its own,
// ended (with everything it started) when the object goes. Ready once `ready` says so.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

class NetnsServer {
 public:
  // argv runs in the namespace; what it prints goes to `logFile` (shown by error()).
  NetnsServer(const std::string& netns, const std::vector<std::string>& argv, const std::string& logFile,
              const std::function<bool()>& ready, int readyTimeoutMs = 15000);
  ~NetnsServer();
  NetnsServer(const NetnsServer&) = delete;
  NetnsServer& operator=(const NetnsServer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string error_;
};

// Whether a TCP connection to address:port from inside the namespace is taken.
bool tcpAccepts(const std::string& netns, const std::string& address, int port);
// Whether something in the namespace listens on the UDP port.
bool udpBound(const std::string& netns, int port);

}  // namespace qv::test
