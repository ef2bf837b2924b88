// rtsp://: OPTIONS, then DESCRIBE, on libcurl's RTSP client; the status of each and the media
// lines of the session description.
#include <curl/curl.h>

#include "stream/stream_check.h"

namespace qv::stream {
namespace {

constexpr std::size_t kMaxDescription = 64 * 1024;

struct Collected {
  std::string body, statusLine;
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  if (c->body.size() + size * count > kMaxDescription) {
    c->tooLarge = true;
    return 0;
  }
  c->body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  std::string line(data, size * count);
  if (line.rfind("RTSP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    c->statusLine = line;
  }
  return size * count;
}

}  // namespace

StreamResult checkRtsp(const StreamRequest& request, const StreamAddress& address) {
  StreamResult r;
  r.protocol = "RTSP";
  CURL* c = curl_easy_init();
  if (c == nullptr) {
    r.error = "libcurl could not be set up";
    return r;
  }
  curl_slist* resolve = nullptr;
  if (!request.address.empty())
    resolve = curl_slist_append(nullptr,
                                (address.host + ":" + std::to_string(address.port) + ":" + request.address).c_str());
  char error[CURL_ERROR_SIZE] = {};
  Collected got;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "rtsp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quorvane stream check");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &got);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &got);
  curl_easy_setopt(c, CURLOPT_RTSP_STREAM_URI, request.url.c_str());
  const auto step = [&](long kind, const char* name) {
    got = Collected{};
    error[0] = '\0';
    curl_easy_setopt(c, CURLOPT_RTSP_REQUEST, kind);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK && got.statusLine.empty()) {
      r.error = std::string(name) + ": " + (error[0] ? error : curl_easy_strerror(rc));
      return false;
    }
    if (got.tooLarge) {
      r.outcome = StreamOutcome::BadInput;
      r.error = std::string(name) + ": the session description is larger than " + std::to_string(kMaxDescription) +
                " bytes";
      return false;
    }
    r.details.push_back(std::string(name) + ": " + got.statusLine);
    if (status < 200 || status > 299) {
      r.outcome = StreamOutcome::Answered;  // an RTSP server, though it refused
      r.answer = got.statusLine;
      r.error = std::string(name) + " was answered with " + got.statusLine;
      return false;
    }
    return true;
  };
  if (step(CURL_RTSPREQ_OPTIONS, "OPTIONS") && step(CURL_RTSPREQ_DESCRIBE, "DESCRIBE")) {
    r.outcome = StreamOutcome::Answered;
    r.answer = got.statusLine;
    std::size_t at = 0;
    while (at < got.body.size()) {
      auto end = got.body.find('\n', at);
      if (end == std::string::npos) end = got.body.size();
      std::string line = got.body.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool plain = true;
      for (unsigned char ch : line) plain = plain && ch >= 0x20 && ch != 0x7f;
      if (line.rfind("m=", 0) == 0 && plain) r.details.push_back(line);
      at = end + 1;
    }
  }
  curl_easy_cleanup(c);
  curl_slist_free_all(resolve);
  return r;
}

}  // namespace qv::stream
