// An FTP login and its requests, one at a time, on libcurl's multi interface, so that the
// caller's own message loop keeps running while a request is under way and can abandon it at
// once. One easy handle serves every request, so the control connection is kept between them.
// Passive mode, binary transfers, and TLS where the server offers it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::catalogue {

class FtpSession {
 public:
  // server is "host" or "host:port"; false from valid() when it is not such a text.
  FtpSession(const std::string& server, const std::string& account, const std::string& password);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  bool valid() const { return curl_ != nullptr && multi_ != nullptr && easy_ != nullptr && !base_.empty(); }

  // Each starts one request; its end is reported by wait().
  bool startLogin();
  bool startSize(const std::string& path);  // the remote file's size, from SIZE
  // RETR into `into`; more than `limit` bytes fail the request as soon as they arrive.
  bool startRead(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& into);

  bool busy() const { return busy_; }
  enum class Outcome { Pending, Completed, Failed };
  // Runs the request; returns when it ends, `wakeFd` becomes readable, or timeoutMs passes.
  Outcome wait(int wakeFd, int timeoutMs);
  // The size from the last SIZE request; -1 when the server gave none.
  long long size() const { return size_; }

  // Abandons the request under way and closes the connection at once.
  void abandon();

  // The host part, for looking the account up.
  const std::string& host() const { return host_; }

 private:
  bool start(const std::string& path, bool body);
  static std::size_t collect(char* data, std::size_t size, std::size_t count, void* self);

  const struct CurlLibrary* curl_ = nullptr;
  void* multi_ = nullptr;
  void* easy_ = nullptr;
  std::string base_;  // ftp://host:port/
  std::string host_;
  std::string account_, password_;
  bool busy_ = false;
  long long size_ = -1;
  std::vector<std::uint8_t>* into_ = nullptr;
  std::size_t limit_ = 0;
};

// Whether a server setting is a host name or address, optionally with ":port", and nothing
// else that could change the address it forms.
bool isServerSetting(const std::string& server);

}  // namespace qv::catalogue
