// Someone else's ICMP traffic on the probe's host: a thread that sends, every half millisecond,
// what a raw ICMP socket there receives besides the probe's own answers — other programs' echo
// replies, late answers to the probe's earlier requests, and time-exceeded messages about other
// programs' requests and about the probe's requests to somewhere else. Needs the right to raw
// sockets (root in the test's namespace).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "icmp_packet.h"

namespace qv::test {

class IcmpFlood {
 public:
  // identifier: the probe's; destination: where the probe sends (quoted in some of the errors).
  IcmpFlood(std::uint16_t identifier, const std::string& destination, const std::string& sendTo = "127.0.0.1")
      : socket_(socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)) {
    inet_pton(AF_INET, destination.c_str(), &destination_);
    inet_pton(AF_INET, "192.0.2.1", &elsewhere_);  // only ever quoted, never sent to
    to_.sin_family = AF_INET;
    inet_pton(AF_INET, sendTo.c_str(), &to_.sin_addr);
    const auto foreign = static_cast<std::uint16_t>(identifier ^ 0x5a5a);
    using qv::probe::buildEchoMessage;
    kinds_ = {
        buildEchoMessage(qv::probe::kIcmpEchoReply, foreign, 1, 0),     // another program's reply
        buildEchoMessage(qv::probe::kIcmpEchoReply, identifier, 0, 0),  // a late reply: no request waits for 0
        timeExceeded(foreign, 1, destination_),                         // about another program's request
        timeExceeded(identifier, 0, destination_),                      // about an earlier request of ours
        timeExceeded(identifier, 1, elsewhere_),                        // about a request to somewhere else
    };
    if (socket_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~IcmpFlood() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
  }
  IcmpFlood(const IcmpFlood&) = delete;
  IcmpFlood& operator=(const IcmpFlood&) = delete;

  bool ok() const { return socket_ >= 0; }
  std::size_t sent() const { return sent_; }

 private:
  // A router's time-exceeded message about an echo request (identifier, sequence) to `to`.
  static std::vector<std::uint8_t> timeExceeded(std::uint16_t identifier, std::uint16_t sequence, in_addr to) {
    std::vector<std::uint8_t> m(8 + 20 + 8, 0);
    m[0] = qv::probe::kIcmpTimeExceeded;
    std::uint8_t* ip = &m[8];
    ip[0] = 0x45;
    ip[3] = 28;
    ip[8] = 1;
    ip[9] = 1;
    std::memcpy(ip + 16, &to, 4);
    std::uint8_t* request = &m[28];
    request[0] = qv::probe::kIcmpEchoRequest;
    request[4] = static_cast<std::uint8_t>(identifier >> 8);
    request[5] = static_cast<std::uint8_t>(identifier);
    request[6] = static_cast<std::uint8_t>(sequence >> 8);
    request[7] = static_cast<std::uint8_t>(sequence);
    const std::uint16_t sum = qv::probe::internetChecksum(m.data(), m.size());
    m[2] = static_cast<std::uint8_t>(sum >> 8);
    m[3] = static_cast<std::uint8_t>(sum);
    return m;
  }
  void run() {
    for (std::size_t i = 0; !stop_; ++i) {
      const auto& m = kinds_[i % kinds_.size()];
      if (sendto(socket_, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) > 0) ++sent_;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  int socket_;
  in_addr destination_{}, elsewhere_{};
  sockaddr_in to_{};
  std::vector<std::vector<std::uint8_t>> kinds_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

}  // namespace qv::test
