// A real FTP server on loopback (Debian's pyftpdlib) with one account, for the update tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qv::test {

class FtpServer {
 public:
  // Serves `root` to the account; with `stall`, accepts the login and then answers nothing.
  // With a commandLog, every command line the server receives is written there.
  FtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password, bool stall = false,
            const std::filesystem::path& commandLog = {});
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& error() const { return error_; }
  static std::string unavailableReason();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace qv::test
