// What a port's service said after the connection: the hello each streaming port is greeted
// with, and the words for what came back. Pure text functions; the sockets are elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::stream {

enum class ServiceKind { None, Rtmp, Rtsp, Http };

enum class ServiceAnswer : std::int32_t {
  NotChecked = 0,    // the check was off, or the port was not open
  Answered = 1,      // the port's own service answered its hello
  OtherService = 2,  // something else answered (named when recognisable)
  Silent = 3,        // connected, then nothing within the time-out
  Unidentified = 4,  // a port with no hello of its own, and no banner that names a service
};

// The service a streaming port is greeted as: RTMP on 1935, RTSP on 554 and 7070 (the ports
// that the streaming formats list for it), HTTP on 80; None for the others.
ServiceKind serviceForPort(std::int32_t port);
std::string_view serviceName(ServiceKind kind);  // "RTMP", "RTSP", "HTTP", ""

// The bytes sent after the connection. RTSP carries kRtspCSeq.
inline constexpr int kRtspCSeq = 7;
std::string helloFor(ServiceKind kind, const std::string& host, std::int32_t port);
// C0 and C1 are 1537 bytes; the answer S0 and S1 as long.
inline constexpr std::size_t kRtmpHandshakeSize = 1537;

// How far a reading has got: Incomplete asks for more bytes (until the time-out or the end of
// the stream, after which `final` is set and the answer must be judged as it is).
struct Judgement {
  bool complete = false;
  ServiceAnswer answer = ServiceAnswer::Silent;
  std::string other;  // "HTTP", "TLS", "SSH", "FTP", "SMTP", "RTSP", "RTMP" or empty
};
Judgement judgeAnswer(ServiceKind kind, std::string_view received, bool final);
// Which service these first bytes come from; empty when they name none.
std::string recogniseService(std::string_view received);

// "RTMP answered", "another service answered (HTTP)", "silent after the connection", ...
std::string answerText(ServiceAnswer answer, ServiceKind kind, const std::string& other);
// The results document's word: "answered", "other", "silent", "unidentified"; empty for NotChecked.
std::string_view answerWord(ServiceAnswer answer);

}  // namespace qv::stream
