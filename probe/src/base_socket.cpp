#include "base_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "icmp_packet.h"
#include "notification_sink.h"
#include "peer_address.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "qv/platform/window.h"
#include "qvapi.h"
#include "socket_registry.h"

namespace qv::probe {
namespace {

bool parseDotted(const char* text, in_addr& address) {
  return text != nullptr && inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace

CBaseSocket::CBaseSocket(ReplyTarget replyTo) : replyTo_(replyTo) {}

CBaseSocket::~CBaseSocket() {
  if (socket_ >= 0) Close();
}

void CBaseSocket::Reset() {
  sourceAddress_.clear();
  wantSink_ = true;
  registryKey_ = -1;
  ttl_ = 128;
  protocol_ = 0;
  lastError_ = 0;
}

bool CBaseSocket::Open(int protocolNumber) {
  constexpr int kFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
  int fd = -1;
  icmpDatagram_ = false;
  switch (protocolNumber) {
    case 0:
    case 6: fd = socket(family_, SOCK_STREAM | kFlags, protocolNumber); break;
    case 1: {
      // ICMP of the socket's family: ICMPv6 over IPv6.
      const int icmp = family_ == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
      fd = socket(family_, SOCK_RAW | kFlags, icmp);
      if (fd < 0 && (errno == EPERM || errno == EACCES)) {
        // Without the right to raw sockets, the kernel's ping socket where the system allows it.
        fd = socket(family_, SOCK_DGRAM | kFlags, icmp);
        icmpDatagram_ = fd >= 0;
        if (fd < 0 && errno == EACCES) errno = EPERM;  // either refusal means: no permission
      }
      break;
    }
    case 17: fd = socket(AF_INET, SOCK_DGRAM | kFlags, IPPROTO_UDP); break;
    default: errno = EPROTONOSUPPORT; break;
  }
  if (fd < 0) {
    TakeSocketError();
    return false;
  }
  socket_ = fd;
  appliedTtl_ = -1;
  if (wantSink_) {
    int ignored = 0;
    NotificationSink::create(ignored);  // a missing sink makes the event selection fail instead
  }
  lastError_ = 0;
  registryKey_ = fd;
  SocketRegistry::instance().enter(fd, this);
  return true;
}

bool CBaseSocket::Close() {
  if (socket_ < 0) {
    lastError_ = PERR_NOT_OPEN;
    return false;
  }
  selectSocket(socket_, 0, 0, 0);
  if (::close(socket_) != 0 && errno != EINTR) {
    TakeSocketError();
    return false;
  }
  socket_ = -1;
  if (registryKey_ >= 0) SocketRegistry::instance().remove(registryKey_);
  registryKey_ = -1;
  return true;
}

bool CBaseSocket::IsOpen() {
  if (socket_ >= 0) return true;
  lastError_ = PERR_NOT_OPEN;
  return false;
}

bool CBaseSocket::SetTtl(int value) {
  if (!IsOpen()) return false;
  if (value == appliedTtl_) return true;
  // Over IPv6 the time-to-live is the hop limit.
  const bool ipv6 = family_ == AF_INET6;
  if (setsockopt(socket_, ipv6 ? IPPROTO_IPV6 : IPPROTO_IP, ipv6 ? IPV6_UNICAST_HOPS : IP_TTL, &value, sizeof value) !=
      0) {
    TakeSocketError();
    return false;
  }
  appliedTtl_ = value;
  return true;
}

bool CBaseSocket::SelectToSink(std::uint32_t messageId, std::uint32_t events) {
  errno = 0;
  if (selectSocket(socket_, NotificationSink::window(), messageId, events)) return true;
  if (errno != 0) {
    TakeSocketError();
  } else {
    lastError_ = PERR_RESOURCE;  // no sink to report to
  }
  return false;
}

bool CBaseSocket::StartTimer(std::uint32_t periodMs) {
  if (!NotificationSink::exists()) return false;
  return setTimer(NotificationSink::window(), static_cast<std::uintptr_t>(socket_), periodMs);
}

bool CBaseSocket::StopTimer() {
  if (!NotificationSink::exists()) return false;
  return killTimer(NotificationSink::window(), static_cast<std::uintptr_t>(socket_));
}

std::uint16_t CBaseSocket::Checksum(const std::uint8_t* data, std::size_t length) {
  return internetChecksum(data, length);
}

void CBaseSocket::TakeSocketError() { lastError_ = socketErrorFromErrno(errno); }

WindowHandle CBaseSocket::SinkWindow() { return NotificationSink::window(); }

int CBaseSocket::Receive(std::uint8_t* buffer, std::size_t size) {
  if (socket_ < 0) return -1;
  const ssize_t n = protocol_ == 6 ? recv(socket_, buffer, size, 0)
                                   : recvfrom(socket_, buffer, size, 0, nullptr, nullptr);
  if (n < 0) TakeSocketError();
  return static_cast<int>(n);
}

bool CBaseSocket::Bind(const char* addressText, std::uint16_t port) {
  if (!IsOpen()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!parseDotted(addressText, address.sin_addr)) {
    lastError_ = PERR_BAD_ADDRESS;
    return false;
  }
  if (bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    TakeSocketError();
    return false;
  }
  if (sourceAddress_.empty()) sourceAddress_ = addressText;
  return true;
}

bool CBaseSocket::SendTo(const char* hostText, const std::uint8_t* data, std::size_t length) {
  if (!IsOpen()) return false;
  PeerAddress address;
  if (!parsePeerAddress(hostText, address) || address.family != family_) {
    lastError_ = PERR_BAD_ADDRESS;
    return false;
  }
  if (sendto(socket_, data, length, MSG_NOSIGNAL, address.get(), address.length) < 0) {
    TakeSocketError();
    return false;
  }
  lastError_ = 0;
  return true;
}

}  // namespace qv::probe
