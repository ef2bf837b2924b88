// The socket object base: one socket, its time-out timer on the notification sink, and virtual
// handlers for the socket's events. Every handler runs on the probe's worker thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "qv/platform/types.h"
#include "reply_target.h"

namespace qv::probe {

class CBaseSocket {
 public:
  explicit CBaseSocket(ReplyTarget replyTo);
  virtual ~CBaseSocket();
  CBaseSocket(const CBaseSocket&) = delete;
  CBaseSocket& operator=(const CBaseSocket&) = delete;

  // A stream read for protocol 6, otherwise a datagram read; -1 on failure (lastError set).
  virtual int Receive(std::uint8_t* buffer, std::size_t size);
  virtual bool Bind(const char* addressText, std::uint16_t port);
  // One datagram to the address (dotted IPv4, or an IPv6 literal on an IPv6 socket), port 0.
  // Success clears lastError.
  virtual bool SendTo(const char* hostText, const std::uint8_t* data, std::size_t length);

  virtual bool OnTimer() { return false; }
  virtual bool OnConnect(int /*error*/) { return true; }
  virtual bool OnAccept(int /*error*/) { return true; }
  virtual bool OnClose(int /*error*/) { return true; }
  virtual bool OnOutOfBand(int /*error*/) { return true; }
  virtual bool OnWrite(int /*error*/) { return true; }
  virtual bool OnRead(int /*error*/) { return true; }
  // The base fields back to their construction values; the socket is not touched.
  virtual void Reset();

  void SetProtocol(std::uint8_t protocol) { protocol_ = protocol; }
  // AF_INET (the default) or AF_INET6: the family of the sockets Open makes.
  void SetFamily(int family) { family_ = family; }
  int Family() const { return family_; }
  // 0 or 6: TCP; 1: ICMP (a raw socket, or the datagram ICMP socket where raw ones are refused);
  // 17: UDP. Sockets are non-blocking: their results come as events.
  bool Open(int protocolNumber);
  bool Close();
  bool IsOpen();
  bool SetTtl(int value);
  // Selects the socket's events to the sink; false, with lastError saying why, when they
  // cannot be.
  bool SelectToSink(std::uint32_t messageId, std::uint32_t events);
  bool StartTimer(std::uint32_t periodMs);
  bool StopTimer();
  static std::uint16_t Checksum(const std::uint8_t* data, std::size_t length);
  void TakeSocketError();
  int LastError() const { return lastError_; }
  int SocketHandle() const { return socket_; }
  static WindowHandle SinkWindow();

 protected:
  // Whether Open(1) had to fall back to the datagram ICMP socket.
  bool isIcmpDatagram() const { return icmpDatagram_; }

  ReplyTarget replyTo_;
  std::string sourceAddress_;  // set by Bind only
  bool wantSink_ = true;
  int registryKey_ = -1;
  std::uint8_t ttl_ = 128;
  std::uint8_t protocol_ = 0;
  int lastError_ = 0;
  int socket_ = -1;

 private:
  bool icmpDatagram_ = false;
  int family_ = AF_INET;
  int appliedTtl_ = -1;  // the time-to-live the socket has; setting it again costs no system call
};

}  // namespace qv::probe
