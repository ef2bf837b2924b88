#include "stream/service_answer.h"

#include <algorithm>
#include <cctype>

namespace qv::stream {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool containsWord(std::string_view text, std::string_view word) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper.find(word) != std::string::npos;
}

// The header block of a text answer, when it is all there.
bool headerComplete(std::string_view received) { return received.find("\r\n\r\n") != std::string_view::npos; }

bool rtspStatusWithCSeq(std::string_view received) {
  if (!startsWith(received, "RTSP/1.0 ")) return false;
  const auto end = received.find("\r\n\r\n");
  const std::string_view headers = received.substr(0, end);
  std::size_t at = 0;
  while ((at = headers.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    std::string_view line = headers.substr(at, headers.find("\r\n", at) - at);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name != "cseq") continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value == std::to_string(kRtspCSeq);
  }
  return false;
}

}  // namespace

ServiceKind serviceForPort(std::int32_t port) {
  switch (port) {
    case 1935: return ServiceKind::Rtmp;
    case 554:
    case 7070: return ServiceKind::Rtsp;
    case 80: return ServiceKind::Http;
    default: return ServiceKind::None;
  }
}

std::string_view serviceName(ServiceKind kind) {
  switch (kind) {
    case ServiceKind::Rtmp: return "RTMP";
    case ServiceKind::Rtsp: return "RTSP";
    case ServiceKind::Http: return "HTTP";
    case ServiceKind::None: break;
  }
  return "";
}

std::string helloFor(ServiceKind kind, const std::string& address, std::int32_t port) {
  // An IPv6 literal stands in brackets in an address and a Host header.
  const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  switch (kind) {
    case ServiceKind::Rtmp: {
      // C0: version 3. C1: time 0, four zero bytes, then 1528 bytes that the server echoes.
      std::string hello(kRtmpHandshakeSize, '\0');
      hello[0] = 3;
      for (std::size_t i = 9; i < hello.size(); ++i) hello[i] = static_cast<char>((i * 131 + 7) & 0xFF);
      return hello;
    }
    case ServiceKind::Rtsp:
      return "OPTIONS rtsp://" + host + ":" + std::to_string(port) +
             "/ RTSP/1.0\r\nCSeq: " + std::to_string(kRtspCSeq) + "\r\nUser-Agent: Quorvane\r\n\r\n";
    case ServiceKind::Http:
      return "HEAD / HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: Quorvane\r\nConnection: close\r\n\r\n";
    case ServiceKind::None: break;
  }
  return {};
}

std::string recogniseService(std::string_view r) {
  if (r.empty()) return {};
  if (startsWith(r, "HTTP/1.") || startsWith(r, "HTTP/2")) return "HTTP";
  // A server that takes a request line without a version for HTTP/0.9 answers with the page alone.
  if (containsWord(r.substr(0, 64), "<!DOCTYPE HTML") || containsWord(r.substr(0, 64), "<HTML")) return "HTTP";
  if (startsWith(r, "RTSP/")) return "RTSP";
  if (startsWith(r, "SSH-")) return "SSH";
  // A TLS record: handshake (22) or alert (21), major version 3.
  if (r.size() >= 2 && (r[0] == 0x16 || r[0] == 0x15) && r[1] == 0x03) return "TLS";
  if (startsWith(r, "220")) {
    // FTP and SMTP both greet with 220; the greeting's words tell them apart.
    if (containsWord(r, "SMTP") || containsWord(r, "MAIL")) return "SMTP";
    return "FTP";
  }
  if (r.size() >= kRtmpHandshakeSize && r[0] == 3) return "RTMP";
  return {};
}

Judgement judgeAnswer(ServiceKind kind, std::string_view r, bool final) {
  Judgement j;
  const auto other = [&](bool complete) {
    j.complete = complete;
    j.other = recogniseService(r);
    j.answer = r.empty() ? (kind == ServiceKind::None ? ServiceAnswer::Unidentified : ServiceAnswer::Silent)
                         : (kind == ServiceKind::None && j.other.empty() ? ServiceAnswer::Unidentified
                                                                         : ServiceAnswer::OtherService);
    return j;
  };
  switch (kind) {
    case ServiceKind::Rtmp:
      if (!r.empty() && r[0] != 3) return other(true);
      if (r.size() >= kRtmpHandshakeSize) {
        j.complete = true;
        j.answer = ServiceAnswer::Answered;
        return j;
      }
      break;
    case ServiceKind::Rtsp:
      if (!r.empty() && !startsWith("RTSP/1.0 ", r.substr(0, 9))) return other(true);
      if (headerComplete(r)) {
        if (rtspStatusWithCSeq(r)) {
          j.complete = true;
          j.answer = ServiceAnswer::Answered;
          return j;
        }
        return other(true);
      }
      break;
    case ServiceKind::Http:
      if (!r.empty() && !startsWith("HTTP/1.", r.substr(0, 7))) return other(true);
      if (r.find("\r\n") != std::string_view::npos) {
        j.complete = true;
        j.answer = ServiceAnswer::Answered;
        return j;
      }
      break;
    case ServiceKind::None:
      // Nothing was sent; a banner of its own is all there can be.
      if (!recogniseService(r).empty() && (r.find('\n') != std::string_view::npos || r[0] == 0x16 || r[0] == 0x15))
        return other(true);
      break;
  }
  if (final) return other(true);
  return j;
}

std::string answerText(ServiceAnswer answer, ServiceKind kind, const std::string& other) {
  switch (answer) {
    case ServiceAnswer::NotChecked: return "not checked";
    case ServiceAnswer::Answered: return std::string(serviceName(kind)) + " answered";
    case ServiceAnswer::OtherService:
      return other.empty() ? "another service answered" : "another service answered (" + other + ")";
    case ServiceAnswer::Silent: return "silent after the connection";
    case ServiceAnswer::Unidentified: return "not identified";
  }
  return {};
}

std::string_view answerWord(ServiceAnswer answer) {
  switch (answer) {
    case ServiceAnswer::Answered: return "answered";
    case ServiceAnswer::OtherService: return "other";
    case ServiceAnswer::Silent: return "silent";
    case ServiceAnswer::Unidentified: return "unidentified";
    case ServiceAnswer::NotChecked: break;
  }
  return {};
}

}  // namespace qv::stream
