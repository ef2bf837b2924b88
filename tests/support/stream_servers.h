// What the stream tests and benchmarks serve: HLS and DASH made by ffmpeg from its test source
// (constant-rate variants, so that their sizes are what they declare), a CA of their own with a
// certificate for media.test, and nginx serving them over HTTP, HTTPS and RTMP in a namespace.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "netns_server.h"
#include "temp_folder.h"

namespace qv::test {

class StreamMaterial {
 public:
  // Three variants of four one-second segments at 8, 2 and 1 Mbit/s, made once per process.
  static const StreamMaterial& get();
  // Variants at these rates (kbit/s), `seconds` long each, in a folder of their own.
  StreamMaterial(const std::vector<int>& kbps, int seconds);

  std::filesystem::path root() const { return folder_.path(); }
  std::filesystem::path media() const { return folder_.path() / "media"; }  // hls/, dash/
  std::filesystem::path ca() const { return folder_.path() / "ca.pem"; }
  const std::string& error() const { return error_; }

 private:
  TempFolder folder_;
  std::string error_;
};

// nginx in `netns` serving `material` at `address`: HTTP on 80, redirects in a loop on 8080,
// HTTPS on 443 and RTMP (application "live") on 1935; at `wrong`, when given, HTTP on 1935.
class StreamNginx {
 public:
  StreamNginx(const std::string& netns, const std::string& address, const std::string& wrong = {},
              const StreamMaterial& material = StreamMaterial::get());
  NetnsServer* operator->() { return server_.get(); }
  NetnsServer& server() { return *server_; }

 private:
  TempFolder dir_;
  std::unique_ptr<NetnsServer> server_;
};

}  // namespace qv::test
