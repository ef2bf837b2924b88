#include "icmp_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "notification_sink.h"
#include "qv/platform/clock.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "qvapi.h"

namespace qv::probe {

std::uint16_t processIdentifier() { return static_cast<std::uint16_t>(getpid() & 0xFFFF); }

namespace {

std::uint32_t dottedAddress(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

// Enough to empty the socket after a burst of foreign packets; the read event comes again for more.
constexpr int kReadsPerEvent = 64;

}  // namespace

CIcmpSocket::CIcmpSocket(ReplyTarget replyTo, std::string host, int timeoutMs)
    : CBaseSocket(replyTo),
      timeoutMs_(timeoutMs),
      host_(std::move(host)),
      outstanding_(processIdentifier(), dottedAddress(host_)),
      identifier_(processIdentifier()) {}

bool CIcmpSocket::OnTimer() {
  StopTimer();
  outstanding_.ended();
  ready_ = true;
  return false;
}

bool CIcmpSocket::OnRead(int error) { return ReadAndParse(error); }

bool CIcmpSocket::OpenIcmp() {
  SetProtocol(1);
  if (!Open(1)) return false;
  if (isIcmpDatagram()) {
    // The kernel sends the socket's port as the identifier and routes answers by it: ask for ours.
    const int on = 1;
    setsockopt(socket_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(identifier_);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      local.sin_port = 0;
      bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    socklen_t length = sizeof local;
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_port != 0)
      identifier_ = ntohs(local.sin_port);
    outstanding_.setIdentifier(identifier_);
  } else {
    // A raw socket also sees the echo requests that reach this host, our own to a local address
    // among them; a request is never an answer.
    icmp_filter filter{};
    filter.data = 1u << ICMP_ECHO;
    setsockopt(socket_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
  }
  return SelectToSink(SM_SOCKET_EVENT, kSelectRead | kSelectWrite);
}

bool CIcmpSocket::SendEcho(const char* host, int replyFlag, std::uint16_t identifier, std::uint16_t sequence,
                           std::uint32_t word) {
  return SendSizedEcho(host, replyFlag, identifier, kIcmpMessageLength, sequence, word);
}

bool CIcmpSocket::SendSizedEcho(const char* host, int replyFlag, std::uint16_t identifier, std::size_t length,
                                std::uint16_t sequence, std::uint32_t word) {
  const auto message =
      buildEchoMessage(replyFlag == 0 ? kIcmpEchoRequest : kIcmpEchoReply, identifier, sequence, word, length);
  return SendTo(host, message.data(), message.size());
}

bool CIcmpSocket::SendRequest(std::size_t length) {
  const std::uint16_t sequence = nextRequestSequence();
  outstanding_.sent(sequence);
  return SendSizedEcho(host_.c_str(), 0, identifier_, length, sequence, 0);
}

CIcmpSocket::ReadOutcome CIcmpSocket::ReadForOutstanding(int error) {
  ReadOutcome outcome;
  if (error != 0) {
    outcome.kind = ReadOutcome::Kind::Error;
    return outcome;
  }
  const int keptError = lastError_;
  std::uint8_t buffer[kMaxDatagram];
  for (int i = 0; i < kReadsPerEvent; ++i) {
    const int n = ReadDatagram(buffer, sizeof buffer);
    if (n < 0) {
      if (i == 0 && lastError_ != wsa::WouldBlock) {
        outcome.kind = ReadOutcome::Kind::Error;
        return outcome;
      }
      lastError_ = keptError;  // an empty socket is no error of the probe's
      break;
    }
    const auto size = static_cast<std::size_t>(n);
    if (outcome.kind == ReadOutcome::Kind::Answer) continue;  // drained, never taken
    if (const auto answer = outstanding_.answerIn(buffer, size)) {
      outcome.roundTripMicros = MicrosSinceSend();
      outcome.kind = ReadOutcome::Kind::Answer;
      outcome.answer = *answer;
      outstanding_.ended();
      received_ = parseReceived(buffer, size);
      icmpLength_ = received_.icmpLength;
    }
  }
  return outcome;
}

int CIcmpSocket::ReadDatagram(std::uint8_t* buffer, std::size_t size) {
  return isIcmpDatagram() ? ReceiveDatagramAsIp(buffer, size) : Receive(buffer, size);
}

bool CIcmpSocket::ReadAndParse(int error) {
  if (error != 0) return false;
  std::uint8_t buffer[kMaxDatagram];
  const int n = ReadDatagram(buffer, sizeof buffer);
  if (n < 0) return false;
  received_ = parseReceived(buffer, static_cast<std::size_t>(n));
  icmpLength_ = received_.icmpLength;
  return true;
}

int CIcmpSocket::ReceiveDatagramAsIp(std::uint8_t* buffer, std::size_t size) {
  std::uint8_t data[kMaxDatagram];
  alignas(cmsghdr) char control[512];
  sockaddr_in from{};
  iovec io{data, sizeof data};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;

  // Time-exceeded and unreachable messages about our requests wait on the error queue.
  ssize_t n = recvmsg(socket_, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n >= 0) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
      sock_extended_err error;
      std::memcpy(&error, CMSG_DATA(c), sizeof error);
      if (error.ee_origin != SO_EE_ORIGIN_ICMP) {
        errno = static_cast<int>(error.ee_errno);
        TakeSocketError();
        return -1;
      }
      sockaddr_in offender;
      std::memcpy(&offender, SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))), sizeof offender);
      // The data is the quoted ICMP part of our request; the name, the request's destination.
      return static_cast<int>(wrapIcmpError(error.ee_type, error.ee_code, data, static_cast<std::size_t>(n),
                                            from.sin_addr.s_addr, offender.sin_addr.s_addr, buffer, size));
    }
  }
  socklen_t fromLength = sizeof from;
  n = recvfrom(socket_, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    TakeSocketError();
    return -1;
  }
  return static_cast<int>(wrapInIpHeader(data, static_cast<std::size_t>(n), from.sin_addr.s_addr, buffer, size));
}

std::uint64_t CIcmpSocket::MicrosSinceSend() const { return monotonicMicros() - sendMicros_; }

void CIcmpSocket::MarkSent() { sendMicros_ = monotonicMicros(); }

}  // namespace qv::probe
