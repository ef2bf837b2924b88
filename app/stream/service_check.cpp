#include "stream/service_check.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/settings_store.h"

namespace qv::stream {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 50;  // how often a cancel is looked for

// Enough of a TLS 1.2/1.3 ClientHello that any TLS server answers it with a handshake record
// or an alert; both say "TLS".
std::string tlsClientHello() {
  std::string body;
  body += "\x03\x03";                                                 // client version 1.2
  for (int i = 0; i < 32; ++i) body += static_cast<char>(i * 7 + 1);  // random
  body += '\0';                                                       // no session id
  const unsigned char suites[] = {0x13, 0x01, 0x13, 0x02, 0xc0, 0x2f, 0xc0, 0x30, 0xc0, 0x2b, 0xc0, 0x2c, 0x00, 0x9c};
  body += '\0';
  body += static_cast<char>(sizeof suites);
  body.append(reinterpret_cast<const char*>(suites), sizeof suites);
  body += "\x01";
  body += '\0';  // compression: none
  const unsigned char extensions[] = {
      0x00, 0x0a, 0x00, 0x06, 0x00, 0x04, 0x00, 0x1d, 0x00, 0x17,              // groups x25519, p256
      0x00, 0x0b, 0x00, 0x02, 0x01, 0x00,                                      // point formats
      0x00, 0x0d, 0x00, 0x08, 0x00, 0x06, 0x04, 0x03, 0x08, 0x04, 0x04, 0x01,  // signature algorithms
      0x00, 0x2b, 0x00, 0x05, 0x04, 0x03, 0x04, 0x03, 0x03,                    // versions 1.3, 1.2
  };
  body += static_cast<char>(0);
  body += static_cast<char>(sizeof extensions);
  body.append(reinterpret_cast<const char*>(extensions), sizeof extensions);
  std::string handshake = "\x01";
  handshake += static_cast<char>(0);
  handshake += static_cast<char>((body.size() >> 8) & 0xFF);
  handshake += static_cast<char>(body.size() & 0xFF);
  handshake += body;
  std::string record = "\x16\x03\x01";
  record += static_cast<char>((handshake.size() >> 8) & 0xFF);
  record += static_cast<char>(handshake.size() & 0xFF);
  return record + handshake;
}

class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  // Connects within the deadline; false when the port does not take the connection now.
  bool open(const std::string& address, std::int32_t port, Clock::time_point deadline,
            const std::atomic<bool>* cancel) {
    // A dotted IPv4 address or an IPv6 literal, as the port probe takes them.
    sockaddr_storage to{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof *v6;
    } else {
      return false;
    }
    fd_ = socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<sockaddr*>(&to), length) != 0 && errno != EINPROGRESS) return false;
    if (!wait(POLLOUT, deadline, cancel)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  bool send(const std::string& bytes, Clock::time_point deadline, const std::atomic<bool>* cancel) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (!wait(POLLOUT, deadline, cancel)) return false;
      } else {
        return false;
      }
    }
    return true;
  }
  // Reads until the judgement is complete, the peer ends, or the deadline passes.
  Judgement read(ServiceKind kind, Clock::time_point deadline, const std::atomic<bool>* cancel, bool* ended) {
    std::string received;
    char buffer[4096];
    for (;;) {
      if (!wait(POLLIN, deadline, cancel)) break;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        *ended = true;
        break;
      }
      received.append(buffer, static_cast<std::size_t>(n));
      if (received.size() > 16384) break;  // more than any hello's answer needs
      const Judgement j = judgeAnswer(kind, received, false);
      if (j.complete) return j;
    }
    return judgeAnswer(kind, received, true);
  }

 private:
  bool wait(short events, Clock::time_point deadline, const std::atomic<bool>* cancel) {
    for (;;) {
      if (cancel != nullptr && cancel->load()) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, events, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }
  int fd_ = -1;
};

}  // namespace

ServiceResult checkService(const std::string& address, std::int32_t port, int timeoutMs,
                           const std::atomic<bool>* cancel) {
  ServiceResult result;
  result.port = port;
  result.kind = serviceForPort(port);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Connection c;
  if (!c.open(address, port, deadline, cancel)) {
    // Open a moment ago, gone now: nothing answered.
    result.answer = cancel != nullptr && cancel->load() ? ServiceAnswer::NotChecked : ServiceAnswer::Silent;
    return result;
  }
  if (result.kind != ServiceKind::None && !c.send(helloFor(result.kind, address, port), deadline, cancel)) {
    result.answer = ServiceAnswer::Silent;
    return result;
  }
  bool ended = false;
  const Judgement j = c.read(result.kind, deadline, cancel, &ended);
  result.answer = j.answer;
  result.other = j.other;
  // A TLS server that takes our plain hello for a broken record hangs up without a word;
  // asked in its own protocol it says what it is.
  if (ended && j.answer == ServiceAnswer::Silent && !(cancel != nullptr && cancel->load())) {
    Connection tls;
    bool tlsEnded = false;
    if (tls.open(address, port, deadline, cancel) && tls.send(tlsClientHello(), deadline, cancel)) {
      const Judgement t = tls.read(ServiceKind::None, deadline, cancel, &tlsEnded);
      if (t.other == "TLS") {
        result.answer = ServiceAnswer::OtherService;
        result.other = "TLS";
      }
    }
  }
  if (cancel != nullptr && cancel->load()) result = ServiceResult{port, result.kind, ServiceAnswer::NotChecked, {}};
  return result;
}

std::vector<ServiceResult> checkServices(const std::string& address, const std::vector<std::int32_t>& ports,
                                         int timeoutMs, const std::atomic<bool>* cancel) {
  constexpr std::size_t kAtOnce = 16;  // a long port list is still checked in a bounded number of threads
  std::vector<ServiceResult> results(ports.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::min(kAtOnce, ports.size()); ++t)
    threads.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < ports.size();)
        results[i] = checkService(address, ports[i], timeoutMs, cancel);
    });
  for (auto& t : threads) t.join();
  return results;
}

bool serviceChecksSetting() { return SettingsStore::readSetting(kServiceChecksSetting, 0) != 0; }

}  // namespace qv::stream
