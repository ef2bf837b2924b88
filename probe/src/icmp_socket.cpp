#include "icmp_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "icmpv6_packet.h"
#include "notification_sink.h"
#include "peer_address.h"
#include "qv/platform/clock.h"
#include "qv/platform/ipv6_text.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "qvapi.h"

namespace qv::probe {

std::uint16_t processIdentifier() { return static_cast<std::uint16_t>(getpid() & 0xFFFF); }

namespace {

// A recvmsg header for one datagram, its sender's address and its control messages.
msghdr receiveMessage(void* sender, socklen_t senderSize, iovec* io, char* control, std::size_t controlSize) {
  msghdr message{};
  message.msg_name = sender;
  message.msg_namelen = senderSize;
  message.msg_iov = io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = controlSize;
  return message;
}

// A datagram ICMP socket sends its port as the echo identifier and the kernel routes answers by
// it: ask for ours, and take whatever port it gives when ours is in use.
std::uint16_t bindEchoIdentifier(int socket, int family, std::uint16_t wanted) {
  sockaddr_storage local{};
  local.ss_family = static_cast<sa_family_t>(family);
  const bool six = family == AF_INET6;
  in_port_t& port = six ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&local)->sin_port;
  const socklen_t size = six ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  port = htons(wanted);
  if (bind(socket, reinterpret_cast<sockaddr*>(&local), size) != 0) {
    port = 0;
    bind(socket, reinterpret_cast<sockaddr*>(&local), size);
  }
  socklen_t length = sizeof local;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0 && port != 0) return ntohs(port);
  return wanted;
}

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
      identifier_(processIdentifier()) {
  SetFamily(familyOfHost(host_.c_str()));
  if (const auto destination = parseIpv6Literal(host_)) {
    // Over IPv6 the answers name the destination by its token: the first of the table.
    destinationToken_ = TokenOf(*destination);
    outstanding_.setDestination(destinationToken_);
  }
}

std::uint32_t CIcmpSocket::TokenOf(const in6_addr& address) {
  for (std::size_t i = 0; i < peers6_.size(); ++i)
    if (std::memcmp(&peers6_[i], &address, sizeof address) == 0) return htonl(static_cast<std::uint32_t>(i + 1));
  // A bound on what a hostile flood of sources can make this keep; past it they share a token.
  constexpr std::size_t kMaxPeers = 4096;
  if (peers6_.size() >= kMaxPeers) return htonl(static_cast<std::uint32_t>(kMaxPeers + 1));
  peers6_.push_back(address);
  return htonl(static_cast<std::uint32_t>(peers6_.size()));
}

std::string CIcmpSocket::AddressOfToken(std::uint32_t token) const {
  const std::uint32_t index = ntohl(token);
  if (index == 0 || index > peers6_.size()) return {};
  return compressedIpv6(peers6_[index - 1]);
}

bool CIcmpSocket::OnTimer() {
  StopTimer();
  outstanding_.ended();
  ready_ = true;
  return false;
}

bool CIcmpSocket::OnRead(int error) { return ReadAndParse(error); }

bool CIcmpSocket::OpenIcmpv6() {
  if (isIcmpDatagram()) {
    const int on = 1;
    setsockopt(socket_, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    identifier_ = bindEchoIdentifier(socket_, AF_INET6, identifier_);
    outstanding_.setIdentifier(identifier_);
  } else {
    // A raw ICMPv6 socket sees neighbour discovery, router adverts and requests too: only
    // answers and the two errors about requests pass.
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(kIcmpv6EchoReply, &filter);
    ICMP6_FILTER_SETPASS(kIcmpv6TimeExceeded, &filter);
    ICMP6_FILTER_SETPASS(kIcmpv6Unreachable, &filter);
    setsockopt(socket_, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
  }
  return SelectToSink(SM_SOCKET_EVENT, kSelectRead | kSelectWrite);
}

bool CIcmpSocket::OpenIcmp() {
  SetProtocol(1);
  if (!Open(1)) return false;
  if (Family() == AF_INET6) return OpenIcmpv6();
  if (isIcmpDatagram()) {
    const int on = 1;
    setsockopt(socket_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    identifier_ = bindEchoIdentifier(socket_, AF_INET, identifier_);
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
  const auto message = Family() == AF_INET6 ? buildEcho6Message(replyFlag == 0 ? kIcmpv6EchoRequest : kIcmpv6EchoReply,
                                                                identifier, sequence, word, length)
                                            : buildEchoMessage(replyFlag == 0 ? kIcmpEchoRequest : kIcmpEchoReply,
                                                               identifier, sequence, word, length);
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

void CIcmpSocket::PostTraceHop(std::uint32_t first, std::uint32_t responder) const {
  if (Family() != AF_INET6) {
    replyTo_.post(PM_TRACE_HOP, first, static_cast<LParam>(responder));
    return;
  }
  const std::string text = AddressOfToken(responder);
  if (text.empty() || !replyTo_.postText(PM_TRACE_HOP6, text, first, ReplyTarget::TextIn::Second))
    replyTo_.post(PM_TRACE_HOP6, first, 0);
}

int CIcmpSocket::ReadDatagram(std::uint8_t* buffer, std::size_t size) {
  if (Family() == AF_INET6) return ReceiveIcmpv6AsIp(buffer, size);
  return isIcmpDatagram() ? ReceiveDatagramAsIp(buffer, size) : Receive(buffer, size);
}

int CIcmpSocket::ReceiveIcmpv6ErrorAsIp(std::uint8_t* buffer, std::size_t size) {
  std::uint8_t data[kMaxDatagram];
  alignas(cmsghdr) char control[512];
  sockaddr_in6 to{};
  iovec io{data, sizeof data};
  msghdr message = receiveMessage(&to, sizeof to, &io, control, sizeof control);
  const ssize_t n = recvmsg(socket_, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n < 0) return -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IPV6 || c->cmsg_type != IPV6_RECVERR) continue;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(c), sizeof error);
    if (error.ee_origin != SO_EE_ORIGIN_ICMP6) {
      errno = static_cast<int>(error.ee_errno);
      TakeSocketError();
      return -2;
    }
    sockaddr_in6 offender;
    std::memcpy(&offender, SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))), sizeof offender);
    // The data is our request as sent; the name, its destination.
    const std::uint32_t quoted = TokenOf(to.sin6_addr);
    const std::size_t length = translateIcmpv6Error(error.ee_type, error.ee_code, data, static_cast<std::size_t>(n),
                                                    quoted, TokenOf(offender.sin6_addr), buffer, size);
    if (length != 0) return static_cast<int>(length);
  }
  // An error of no kind the probes know: nothing for them.
  const std::uint8_t unknown[8] = {kIcmpUnknownType};
  return static_cast<int>(wrapInIpHeader(unknown, sizeof unknown, 0, buffer, size));
}

int CIcmpSocket::ReceiveIcmpv6AsIp(std::uint8_t* buffer, std::size_t size) {
  if (isIcmpDatagram()) {
    const int fromErrors = ReceiveIcmpv6ErrorAsIp(buffer, size);
    if (fromErrors == -2) return -1;
    if (fromErrors >= 0) return fromErrors;
  }
  // Raw or datagram, an ICMPv6 socket delivers the message without the IPv6 header.
  std::uint8_t data[kMaxDatagram];
  sockaddr_in6 from{};
  socklen_t fromLength = sizeof from;
  const ssize_t n = recvfrom(socket_, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    TakeSocketError();
    return -1;
  }
  const auto quoted = quotedDestination6(data, static_cast<std::size_t>(n));
  const std::uint32_t quotedToken = quoted ? TokenOf(*quoted) : 0;
  const std::size_t length = translateIcmpv6(data, static_cast<std::size_t>(n), TokenOf(from.sin6_addr), quotedToken,
                                             buffer, size);
  if (length == 0) {
    const std::uint8_t unknown[8] = {kIcmpUnknownType};
    return static_cast<int>(wrapInIpHeader(unknown, sizeof unknown, 0, buffer, size));
  }
  return static_cast<int>(length);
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
  msghdr message = receiveMessage(&from, sizeof from, &io, control, sizeof control);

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
