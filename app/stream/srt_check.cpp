// srt://: the caller's handshake on libsrt; whether a listener answered, and the latency the
// two sides agreed on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <srt/srt.h>

#include <mutex>

#include "stream/stream_check.h"

namespace qv::stream {
namespace {

// The query's value for a name ("streamid" in "srt://h:9000?streamid=x&latency=200").
std::string queryValue(const std::string& url, const std::string& name) {
  const auto q = url.find('?');
  if (q == std::string::npos) return {};
  std::size_t at = q + 1;
  while (at < url.size()) {
    auto end = url.find('&', at);
    if (end == std::string::npos) end = url.size();
    const std::string pair = url.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

}  // namespace

StreamResult checkSrt(const StreamRequest& request, const StreamAddress& address) {
  static std::once_flag started;
  std::call_once(started, [] { srt_startup(); });
  StreamResult r;
  r.protocol = "SRT";
  const SRTSOCKET s = srt_create_socket();
  if (s == SRT_INVALID_SOCK) {
    r.error = std::string("libsrt: ") + srt_getlasterror_str();
    return r;
  }
  const int timeout = request.timeoutMs;
  srt_setsockflag(s, SRTO_CONNTIMEO, &timeout, sizeof timeout);
  const std::string latency = queryValue(request.url, "latency");
  if (!latency.empty()) {
    const int ms = std::atoi(latency.c_str());
    if (ms <= 0 || ms > 60000) {
      srt_close(s);
      r.outcome = StreamOutcome::BadInput;
      r.error = "latency= takes milliseconds from 1 to 60000";
      return r;
    }
    srt_setsockflag(s, SRTO_LATENCY, &ms, sizeof ms);
  }
  const std::string streamId = queryValue(request.url, "streamid");
  if (!streamId.empty()) {
    if (streamId.size() > 512) {
      srt_close(s);
      r.outcome = StreamOutcome::BadInput;
      r.error = "streamid= is longer than 512 bytes";
      return r;
    }
    srt_setsockflag(s, SRTO_STREAMID, streamId.data(), static_cast<int>(streamId.size()));
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(address.port));
  const std::string target = request.address.empty() ? address.host : request.address;
  if (inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1) {
    srt_close(s);
    r.error = "'" + target + "' is not an IPv4 address";
    return r;
  }
  if (srt_connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == SRT_ERROR) {
    const int reason = srt_getrejectreason(s);
    if (reason == SRT_REJ_TIMEOUT || reason == SRT_REJ_UNKNOWN)
      r.error = "no SRT listener answered within " + std::to_string(timeout) + " ms";
    else r.error = std::string("the listener refused the caller: ") + srt_rejectreason_str(reason);
    if (reason != SRT_REJ_TIMEOUT && reason != SRT_REJ_UNKNOWN) r.outcome = StreamOutcome::Answered;
    srt_close(s);
    return r;
  }
  int peerLatency = 0, ownLatency = 0;
  int length = sizeof peerLatency;
  srt_getsockflag(s, SRTO_PEERLATENCY, &peerLatency, &length);
  length = sizeof ownLatency;
  srt_getsockflag(s, SRTO_RCVLATENCY, &ownLatency, &length);
  r.outcome = StreamOutcome::Answered;
  r.answer = "a listener answered, latency " + std::to_string(ownLatency) + " ms (the listener's " +
             std::to_string(peerLatency) + " ms)";
  srt_close(s);
  return r;
}

}  // namespace qv::stream
