// HTTP and HTTPS requests of a stream check, on libcurl: one connection reused as a player
// would, certificates checked against the system's store (or a named CA file), redirects
// followed within a bound, and every answer bounded in size and time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/rate_window.h"
#include "stream/stream_result.h"

namespace qv::stream {

inline constexpr long kMaxRedirects = 5;
inline constexpr std::size_t kMaxPlaylistBytes = 1u << 20;    // 1 MiB
inline constexpr std::size_t kMaxManifestBytes = 4u << 20;    // 4 MiB
inline constexpr std::int64_t kMaxVariantBytes = 64ll << 20;  // 64 MiB

struct TextAnswer {
  bool ok = false;
  bool badInput = false;  // a redirect loop, an answer too large: the address is at fault
  long status = 0;
  std::string body;
  std::string url;  // where the answer came from, after redirects
  std::string contentType;
  std::string error;
};

struct DownloadAnswer {
  bool ok = false;       // the whole body arrived
  bool stopped = false;  // the time was up first
  std::int64_t bytes = 0;
  double firstByteMs = -1;  // on the check's clock
  double endMs = -1;
  std::string error;
};

// `url` joined to `base` as a browser would; empty when it is not an address.
std::string joinUrl(const std::string& base, const std::string& relative);

class HttpFetch {
 public:
  // The request's host is pinned to its address, so that every request goes where the earlier
  // stages went; the clock starts now.
  explicit HttpFetch(const StreamRequest& request);
  ~HttpFetch();
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;

  TextAnswer text(const std::string& url, std::size_t maxBytes);
  // Appends to `samples` as bytes arrive; stops at `untilMs` on the check's clock or at
  // `maxBytes` bytes.
  DownloadAnswer download(const std::string& url, double untilMs, std::int64_t maxBytes,
                          std::vector<ByteSample>& samples, std::int64_t samplesBase);
  double nowMs() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::chrono::steady_clock::time_point start_;
  StreamRequest request_;
};

}  // namespace qv::stream
