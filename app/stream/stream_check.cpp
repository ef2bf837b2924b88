#include "stream/stream_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace qv::stream {
namespace {

struct Scheme {
  const char* name;
  StreamScheme scheme;
  bool secure;
  long port;
};

constexpr Scheme kSchemes[] = {
    {"http", StreamScheme::Http, false, 80},   {"https", StreamScheme::Http, true, 443},
    {"rtmp", StreamScheme::Rtmp, false, 1935}, {"rtmps", StreamScheme::Rtmp, true, 443},
    {"rtsp", StreamScheme::Rtsp, false, 554},  {"srt", StreamScheme::Srt, false, 0},
};

}  // namespace

StreamAddress parseStreamAddress(const std::string& url) {
  StreamAddress a;
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) {
      a.error = "'" + url + "' is not an address: it holds spaces or control characters";
      return a;
    }
  const auto colon = url.find("://");
  if (colon == std::string::npos) {
    a.error = "'" + url + "' is not a stream address (http://, https://, rtmp://, rtmps://, rtsp:// or srt://)";
    return a;
  }
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const Scheme* known = nullptr;
  for (const Scheme& s : kSchemes)
    if (scheme == s.name) known = &s;
  if (known == nullptr) {
    a.error = "'" + scheme + "://' is not a stream address's scheme (http, https, rtmp, rtmps, rtsp or srt)";
    return a;
  }
  CURLU* u = curl_url();
  char* host = nullptr;
  char* port = nullptr;
  const bool parsed = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (parsed && curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && port != nullptr)
    a.port = std::strtol(port, nullptr, 10);
  if (parsed) a.host = host;
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  if (!parsed || a.host.empty()) {
    a.error = "'" + url + "' is not an address with a host";
    return a;
  }
  a.scheme = known->scheme;
  a.secure = known->secure;
  if (a.port == 0) a.port = known->port;
  if (a.port == 0) {
    a.scheme = StreamScheme::None;
    a.error = "an srt:// address needs a port";
  }
  return a;
}

bool initStreamChecks() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

StreamResult checkStream(const StreamRequest& request) {
  const auto start = std::chrono::steady_clock::now();
  const StreamAddress address = parseStreamAddress(request.url);
  StreamResult r;
  switch (address.scheme) {
    case StreamScheme::None:
      r.outcome = StreamOutcome::BadInput;
      r.error = address.error;
      return r;
    case StreamScheme::Http: r = checkHttpStream(request); break;
    case StreamScheme::Rtmp: r = checkRtmp(request, address); break;
    case StreamScheme::Rtsp: r = checkRtsp(request, address); break;
    case StreamScheme::Srt: r = checkSrt(request, address); break;
  }
  r.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return r;
}

std::string verifyTlsPeer(const StreamRequest& request, const StreamAddress& address) {
  CURL* c = curl_easy_init();
  if (c == nullptr) return "libcurl could not be set up";
  const std::string url = "https://" + address.host + ":" + std::to_string(address.port) + "/";
  curl_slist* resolve = nullptr;
  if (!request.address.empty())
    resolve = curl_slist_append(nullptr,
                                (address.host + ":" + std::to_string(address.port) + ":" + request.address).c_str());
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  curl_slist_free_all(resolve);
  if (rc == CURLE_OK) return {};
  return std::string("the TLS connection failed: ") + (error[0] ? error : curl_easy_strerror(rc));
}

}  // namespace qv::stream
