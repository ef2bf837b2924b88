// What the check of one stream address asks for and finds. Plain data: the engine keeps it in
// the test record, the results document writes it, the checks themselves fill it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::stream {

struct StreamRequest {
  std::string url;
  std::string address;                        // the dotted address the earlier stages tested; the host is pinned to it
  std::string caFile;                         // certificates to trust instead of the system's store, when given
  int variantTimeMs = 2500;                   // download time per variant
  int timeoutMs = 10000;                      // for one connection or one request's answer
  const std::atomic<bool>* cancel = nullptr;  // looked at while segments download
  bool withStages = true;                     // the echo test, route trace and bandwidth estimate run first
};

struct VariantResult {
  std::int64_t bandwidth = 0;  // declared, bit/s
  std::int32_t width = 0, height = 0;
  std::string uri;
  std::int32_t segments = 0;  // downloaded, whole or in part
  std::int64_t bytes = 0;
  double firstByteMs = -1;  // from the segment request to its first byte
  double startupMs = -1;    // from the playlist request to the end of the first segment
  std::int64_t rate = 0;    // sustained, bit/s
  bool measured = false;    // enough was downloaded to give a rate
  bool playable = false;
  std::string error;  // why this variant could not be measured
};

enum class StreamOutcome : std::int32_t {
  Answered = 1,  // the server answered as the protocol's server
  Failed = 2,    // no server answered, or not as one (network, refusal, time-out, status)
  BadInput = 3,  // the address, playlist or manifest cannot be taken (the user's or server's fault)
};

struct StreamResult {
  std::string protocol;  // "HLS", "DASH", "RTMP", "RTSP", "SRT"
  StreamOutcome outcome = StreamOutcome::Failed;
  std::string answer;                // what the server said, in a line
  std::string error;                 // why it failed
  std::vector<std::string> details;  // RTSP's SDP media lines, RTMP's answer properties
  bool live = false;
  std::vector<VariantResult> variants;
  double elapsedMs = 0;
};

// The verdict rule: a variant plays when its sustained download rate is at least 1.2 times its
// declared bandwidth (headroom for the rate's swings and for the requests between segments).
inline bool playableAt(std::int64_t rate, std::int64_t bandwidth) {
  return bandwidth > 0 && rate * 10 >= bandwidth * 12;
}

}  // namespace qv::stream
