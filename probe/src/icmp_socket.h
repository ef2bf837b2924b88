// The ICMP socket object that the echo, route trace and path characterisation probes share:
// sending echo requests, reading and taking answers apart, recognising its own answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>

#include "base_socket.h"
#include "icmp_packet.h"
#include "outstanding_echo.h"

namespace qv::probe {

class CIcmpSocket : public CBaseSocket {
 public:
  CIcmpSocket(ReplyTarget replyTo, std::string host, int timeoutMs);

  bool OnTimer() override;          // the request timed out: ready again, nothing posted
  bool OnRead(int error) override;  // read and take apart

  // Opens the ICMP socket and selects its read and write events to the sink.
  bool OpenIcmp();
  bool SendEcho(const char* host, int replyFlag, std::uint16_t identifier, std::uint16_t sequence, std::uint32_t word);
  bool SendSizedEcho(const char* host, int replyFlag, std::uint16_t identifier, std::size_t length,
                     std::uint16_t sequence, std::uint32_t word);
  // Reads one datagram and takes it apart; false when the event carried an error or the read failed.
  bool ReadAndParse(int error);
  // Reads one datagram as a whole IPv4 datagram, whichever kind of socket is open; its length,
  // or -1 when nothing could be read.
  int ReadDatagram(std::uint8_t* buffer, std::size_t size);

  // One-at-a-time requests: sends the next echo request of `length` bytes (at least the 20 of
  // the bare message) with a sequence number of its own, which its answer must carry.
  bool SendRequest(std::size_t length = kIcmpMessageLength);

  // What the datagrams waiting on the socket held for the outstanding request. Foreign packets
  // and late answers to earlier requests are read and dropped: they neither end the wait nor
  // count, so the request still gets its answer or its time-out.
  struct ReadOutcome {
    enum class Kind { Nothing, Answer, Error } kind = Kind::Nothing;
    EchoAnswer answer;                  // Answer: what came
    std::uint64_t roundTripMicros = 0;  // Answer: from the send to its reading
  };
  // error: the read event's error; an event with an error, or a read that fails for another
  // reason than an empty socket, is an Error, which ends the wait as it always has.
  ReadOutcome ReadForOutstanding(int error);

  const ReceivedPacket& Received() const { return received_; }
  // The identifier that the probes send; a datagram socket may have been given another by the kernel.
  std::uint16_t Identifier() const { return identifier_; }

  // Over IPv6 every address that a read meets gets a 32-bit token, which the translated
  // datagram carries where an IPv4 datagram holds an address; the destination's is the first.
  // 0 is never a token.
  std::uint32_t TokenOf(const in6_addr& address);
  // The compressed text of the address a token stands for; empty for 0 or an unknown token.
  std::string AddressOfToken(std::uint32_t token) const;
  std::uint32_t DestinationToken() const { return destinationToken_; }
  // A trace hop as the caller learns of it: PM_TRACE_HOP with the responder's address, or over
  // IPv6 PM_TRACE_HOP6 with the text key of the address its token stands for (0: none).
  void PostTraceHop(std::uint32_t first, std::uint32_t responder) const;

 protected:
  // Time since the outstanding request was sent.
  std::uint64_t MicrosSinceSend() const;
  std::uint32_t MillisSinceSend() const { return static_cast<std::uint32_t>(MicrosSinceSend() / 1000); }
  void MarkSent();

  int timeoutMs_;
  std::string host_;
  OutstandingEcho outstanding_;
  std::uint16_t icmpLength_ = 0;
  bool ready_ = true;  // no request outstanding

 private:
  int ReceiveDatagramAsIp(std::uint8_t* buffer, std::size_t size);
  int ReceiveIcmpv6AsIp(std::uint8_t* buffer, std::size_t size);
  int ReceiveIcmpv6ErrorAsIp(std::uint8_t* buffer, std::size_t size);
  bool OpenIcmpv6();

  std::vector<in6_addr> peers6_;
  std::uint32_t destinationToken_ = 0;

  std::uint64_t sendMicros_ = 0;
  std::uint16_t identifier_;
  ReceivedPacket received_;
};

// The low 16 bits of the process identifier.
std::uint16_t processIdentifier();

}  // namespace qv::probe
