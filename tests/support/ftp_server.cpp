#include "ftp_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "run_command.h"

namespace qv::test {

std::string FtpServer::unavailableReason() {
  if (!shell("/usr/bin/python3 -c 'import pyftpdlib'")) return "python3-pyftpdlib is not installed";
  return {};
}

FtpServer::FtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                     bool stall, const std::filesystem::path& commandLog) {
  int out[2];
  if (pipe(out) != 0) return;
  const std::string script = std::string(QV_TEST_SUPPORT_DIR) + "/ftp_server.py";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<std::string> words = {"python3", script, "--root",     root.string(),
                                      "--user",  user,   "--password", password};
    if (stall) words.push_back("--stall");
    if (!commandLog.empty()) words.insert(words.end(), {"--log", commandLog.string()});
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv("/usr/bin/python3", argv.data());
    _exit(127);
  }
  close(out[1]);
  // The first line is the port; a server that does not come up within 10 s is given up.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buffer[64];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) error_ = "the FTP server did not start: '" + line + "'";
}

FtpServer::~FtpServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace qv::test
