#include "netns_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "netns_socket.h"
#include "run_command.h"

namespace qv::test {

NetnsServer::NetnsServer(const std::string& netns, const std::vector<std::string>& argv, const std::string& logFile,
                         const std::function<bool()>& ready, int readyTimeoutMs) {
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    std::vector<std::string> words = {"/usr/sbin/ip", "netns", "exec", netns};
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  setpgid(pid_, pid_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
  while (!ready()) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      std::ifstream in(logFile);
      std::stringstream text;
      text << in.rdbuf();
      error_ = argv.front() + " did not come up: " + text.str();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

NetnsServer::~NetnsServer() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool tcpAccepts(const std::string& netns, const std::string& address, int port) {
  const int fd = socketIn(netns, AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  close(fd);
  return ok;
}

bool udpBound(const std::string& netns, int port) {
  std::string out;
  return shell("ip netns exec " + netns + " ss -Hlun 'sport = :" + std::to_string(port) + "'", &out) &&
         out.find(':' + std::to_string(port)) != std::string::npos;
}

}  // namespace qv::test
