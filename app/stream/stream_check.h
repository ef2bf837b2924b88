// The check of one stream address: HLS or DASH over http(s), rtmp(s), rtsp or srt, each by
// the library that speaks it. Blocking and bounded in time.
#pragma once

#include <string>

#include "stream/stream_result.h"

namespace qv::stream {

enum class StreamScheme { None, Http, Rtmp, Rtsp, Srt };

struct StreamAddress {
  StreamScheme scheme = StreamScheme::None;
  bool secure = false;  // https, rtmps
  std::string host;
  long port = 0;      // the scheme's default when the address names none
  std::string error;  // why it is not a stream address
};

StreamAddress parseStreamAddress(const std::string& url);

// Sets the libraries up, once, before any thread checks a stream; false when libcurl cannot be.
bool initStreamChecks();

StreamResult checkStream(const StreamRequest& request);

// One per protocol.
StreamResult checkHttpStream(const StreamRequest& request);
StreamResult checkRtmp(const StreamRequest& request, const StreamAddress& address);
StreamResult checkRtsp(const StreamRequest& request, const StreamAddress& address);
StreamResult checkSrt(const StreamRequest& request, const StreamAddress& address);

// Certificates of a TLS server (rtmps), checked as for https, before a library that does not
// check them talks to it; empty when they are good.
std::string verifyTlsPeer(const StreamRequest& request, const StreamAddress& address);

}  // namespace qv::stream
