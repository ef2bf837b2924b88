#include "stream/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>

namespace qv::stream {
namespace {

struct Sink {
  std::string* text = nullptr;
  std::size_t maxText = 0;
  bool tooLarge = false;
  // downloads
  std::vector<ByteSample>* samples = nullptr;
  std::int64_t base = 0, bytes = 0, maxBytes = 0;
  double firstByteMs = -1, untilMs = 0;
  bool stopped = false;
  const HttpFetch* fetch = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->text != nullptr) {
    if (sink->text->size() + n > sink->maxText) {
      sink->tooLarge = true;
      return 0;
    }
    sink->text->append(data, n);
    return n;
  }
  const double now = sink->fetch->nowMs();
  if (sink->firstByteMs < 0) sink->firstByteMs = now;
  sink->bytes += static_cast<std::int64_t>(n);
  if (sink->samples->size() < 200000) sink->samples->push_back({now, sink->base + sink->bytes});
  if (now >= sink->untilMs || sink->bytes >= sink->maxBytes) {
    sink->stopped = true;
    return 0;
  }
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  if (sink->cancel != nullptr && sink->cancel->load()) return 1;
  if (sink->text == nullptr && sink->fetch->nowMs() >= sink->untilMs) {
    sink->stopped = true;
    return 1;
  }
  return 0;
}

std::string hostAndPort(const std::string& url, std::string* host, long* port) {
  CURLU* u = curl_url();
  std::string result;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    char* p = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      *host = h;
      *port = std::strtol(p, nullptr, 10);
      result = *host;
    }
    curl_free(h);
    curl_free(p);
  }
  curl_url_cleanup(u);
  return result;
}

}  // namespace

std::string joinUrl(const std::string& base, const std::string& relative) {
  CURLU* u = curl_url();
  std::string out;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, relative.c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) out = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

struct HttpFetch::Handle {
  CURL* curl = nullptr;
  curl_slist* resolve = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(resolve);
  }
};

HttpFetch::HttpFetch(const StreamRequest& request)
    : handle_(std::make_unique<Handle>()), start_(std::chrono::steady_clock::now()), request_(request) {
  CURL* c = handle_->curl = curl_easy_init();
  if (c == nullptr) return;
  std::string host;
  long port = 0;
  if (!request.address.empty() && !hostAndPort(request.url, &host, &port).empty()) {
    const std::string entry = host + ":" + std::to_string(port) + ":" + request.address;
    handle_->resolve = curl_slist_append(nullptr, entry.c_str());
    curl_easy_setopt(c, CURLOPT_RESOLVE, handle_->resolve);
  }
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quorvane stream check");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle_->error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "identity");
}

HttpFetch::~HttpFetch() = default;

double HttpFetch::nowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

TextAnswer HttpFetch::text(const std::string& url, std::size_t maxBytes) {
  TextAnswer a;
  CURL* c = handle_->curl;
  if (c == nullptr) {
    a.error = "libcurl could not be set up";
    return a;
  }
  Sink sink;
  sink.text = &a.body;
  sink.maxText = maxBytes;
  sink.fetch = this;
  sink.cancel = request_.cancel;
  handle_->error[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeoutMs));
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) a.url = effective;
  char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) a.contentType = type;
  if (sink.tooLarge) {
    a.badInput = true;
    a.error = url + ": the answer is larger than " + std::to_string(maxBytes) + " bytes";
  } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
    a.badInput = true;
    a.error = url + ": a redirect loop, or more than " + std::to_string(kMaxRedirects) + " redirects";
  } else if (rc != CURLE_OK) {
    a.error = url + ": " + (handle_->error[0] ? handle_->error : curl_easy_strerror(rc));
  } else if (a.status < 200 || a.status > 299) {
    a.error = url + ": the server answered with status " + std::to_string(a.status);
  } else {
    a.ok = true;
  }
  return a;
}

DownloadAnswer HttpFetch::download(const std::string& url, double untilMs, std::int64_t maxBytes,
                                   std::vector<ByteSample>& samples, std::int64_t samplesBase) {
  DownloadAnswer a;
  CURL* c = handle_->curl;
  if (c == nullptr) {
    a.error = "libcurl could not be set up";
    return a;
  }
  Sink sink;
  sink.samples = &samples;
  sink.base = samplesBase;
  sink.maxBytes = maxBytes;
  sink.untilMs = untilMs;
  sink.fetch = this;
  sink.cancel = request_.cancel;
  handle_->error[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 0L);  // the sink ends it at untilMs
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(request_.timeoutMs / 1000)));
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);  // an error page is no segment
  if (samples.empty()) samples.push_back({nowMs(), samplesBase});
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 0L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 0L);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  a.bytes = sink.bytes;
  a.firstByteMs = sink.firstByteMs;
  a.endMs = nowMs();
  a.stopped = sink.stopped;
  if (sink.stopped) {
    a.ok = false;
  } else if (rc != CURLE_OK) {
    a.error = url + ": " + (handle_->error[0] ? handle_->error : curl_easy_strerror(rc));
  } else if (status < 200 || status > 299) {
    a.error = url + ": the server answered with status " + std::to_string(status);
  } else {
    a.ok = true;
  }
  return a;
}

}  // namespace qv::stream
