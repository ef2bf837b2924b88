// rtmp:// and rtmps://: the handshake and the connect command on librtmp, and the server's
// answer to connect (_result or _error, with its code and description).
#include <arpa/inet.h>
#include <fcntl.h>
#include <librtmp/amf.h>
#include <librtmp/log.h>
#include <librtmp/rtmp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "stream/stream_check.h"

namespace qv::stream {
namespace {

constexpr int kMaxPackets = 64;  // a server that never answers connect is given up on

std::string propText(AMFObjectProperty* p) {
  if (p == nullptr) return {};
  AVal v;
  if (AMFProp_GetType(p) == AMF_STRING) {
    AMFProp_GetString(p, &v);
    return std::string(v.av_val, static_cast<std::size_t>(v.av_len));
  }
  if (AMFProp_GetType(p) == AMF_NUMBER) return std::to_string(static_cast<long long>(AMFProp_GetNumber(p)));
  return {};
}

std::string plain(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return s.size() > 200 ? s.substr(0, 200) : s;
}

// A TCP connection within the time-out; librtmp's own connect would wait as long as the
// system lets it.
int connectWithin(const std::string& address, long port, int timeoutMs, std::string& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = poll(&p, 1, timeoutMs);
    if (rc == 0) {
      error = "no answer to the connection within " + std::to_string(timeoutMs) + " ms";
      close(fd);
      return -1;
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
    rc = soError == 0 ? 0 : -1;
    errno = soError;
  }
  if (rc != 0) {
    error = std::string("the connection failed: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, flags);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

StreamResult checkRtmp(const StreamRequest& request, const StreamAddress& address) {
  StreamResult r;
  r.protocol = "RTMP";
  if (address.secure) {
    // librtmp's TLS does not check the server's certificate; it is checked here first.
    if (std::string why = verifyTlsPeer(request, address); !why.empty()) {
      r.error = why;
      return r;
    }
  }
  RTMP_LogSetLevel(RTMP_LOGCRIT);
  RTMP* rtmp = RTMP_Alloc();
  RTMP_Init(rtmp);
  std::string url = request.url;  // librtmp writes into the text it is given
  if (!RTMP_SetupURL(rtmp, url.data())) {
    RTMP_Free(rtmp);
    r.outcome = StreamOutcome::BadInput;
    r.error = "'" + request.url + "' is not an RTMP address librtmp takes";
    return r;
  }
  rtmp->Link.timeout = std::max(1, request.timeoutMs / 1000);
  const std::string target = request.address.empty() ? address.host : request.address;
  std::string error;
  const int fd = connectWithin(target, address.port, request.timeoutMs, error);
  if (fd < 0) {
    RTMP_Free(rtmp);
    r.error = error;
    return r;
  }
  rtmp->m_sb.sb_socket = fd;
  if (!RTMP_Connect1(rtmp, nullptr)) {
    r.error = "no RTMP handshake: the server did not answer C0 and C1 with S0 and S1, or refused connect";
    RTMP_Close(rtmp);
    RTMP_Free(rtmp);
    return r;
  }
  r.answer = "handshake done";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMs);
  RTMPPacket packet{};
  for (int n = 0; n < kMaxPackets && std::chrono::steady_clock::now() < deadline && RTMP_IsConnected(rtmp);) {
    if (!RTMP_ReadPacket(rtmp, &packet)) break;
    if (!RTMPPacket_IsReady(&packet)) continue;
    ++n;
    if (packet.m_packetType == RTMP_PACKET_TYPE_INVOKE) {
      AMFObject object;
      if (AMF_Decode(&object, packet.m_body, static_cast<int>(packet.m_nBodySize), FALSE) >= 0) {
        const std::string method = propText(AMF_GetProp(&object, nullptr, 0));
        if (method == "_result" || method == "_error") {
          AMFObject info;
          AMFProp_GetObject(AMF_GetProp(&object, nullptr, 3), &info);
          char code_[] = "code", description_[] = "description";
          AVal codeName{code_, 4}, descriptionName{description_, 11};
          const std::string code = plain(propText(AMF_GetProp(&info, &codeName, -1)));
          const std::string description = plain(propText(AMF_GetProp(&info, &descriptionName, -1)));
          r.answer = "handshake done, connect: " + method + (code.empty() ? "" : " " + code) +
                     (description.empty() ? "" : " (" + description + ")");
          r.outcome = StreamOutcome::Answered;
          if (method == "_error") r.error = "the server refused connect: " + r.answer;
          AMF_Reset(&object);
          RTMPPacket_Free(&packet);
          break;
        }
        AMF_Reset(&object);
      }
    } else {
      RTMP_ClientPacket(rtmp, &packet);  // chunk size, window size: needed to read on
    }
    RTMPPacket_Free(&packet);
  }
  if (r.outcome != StreamOutcome::Answered)
    r.error = RTMP_IsConnected(rtmp) ? "no answer to connect within " + std::to_string(request.timeoutMs) + " ms"
                                     : "the server closed the connection without answering connect";
  RTMP_Close(rtmp);
  RTMP_Free(rtmp);
  return r;
}

}  // namespace qv::stream
