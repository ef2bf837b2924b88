#include "stream_servers.h"

#include <filesystem>

#include "file_text.h"
#include "run_command.h"

namespace qv::test {
namespace fs = std::filesystem;

const StreamMaterial& StreamMaterial::get() {
  static const StreamMaterial m({8000, 2000, 1000}, 4);
  return m;
}

StreamMaterial::StreamMaterial(const std::vector<int>& kbps, int seconds) {
  const std::string r = folder_.path().string();
  const std::string media = r + "/media";
  fs::create_directories(media + "/hls");
  fs::create_directories(media + "/dash");
  // Constant-rate variants (filler data), so that their sizes are what they declare.
  const std::size_t n = kbps.size();
  std::string split = "[0:v]split=" + std::to_string(n);
  std::string maps, rates, streamMap;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string v = std::to_string(i), k = std::to_string(kbps[i]) + "k";
    split += "[s" + v + "]";
    maps += "-map '[s" + v + "]' ";
    rates += "-b:v:" + v + " " + k + " -minrate:v:" + v + " " + k + " -maxrate:v:" + v + " " + k + " -bufsize:v:" + v +
             " " + std::to_string(kbps[i] / 4) + "k ";
    streamMap += (i ? " v:" : "v:") + v;
  }
  const std::string encode = "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=320x180:rate=25 -t " +
                             std::to_string(seconds) + " -filter_complex '" + split + "' " + maps +
                             "-c:v libx264 -preset ultrafast -g 25 -keyint_min 25 -sc_threshold 0 " + rates +
                             "-x264-params nal-hrd=cbr ";
  std::string out;
  if (!shell(encode + "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename '" + media +
                 "/hls/v%v_%03d.ts' -master_pl_name master.m3u8 -var_stream_map '" + streamMap + "' '" + media +
                 "/hls/v%v.m3u8' 2>&1",
             &out) ||
      !shell(encode + "-f dash -seg_duration 1 -use_template 1 -use_timeline 1 -adaptation_sets 'id=0,streams=v' '" +
                 media + "/dash/manifest.mpd' 2>&1",
             &out)) {
    error_ = "ffmpeg: " + out;
    return;
  }
  writeFile(media + "/dtd.mpd", "<?xml version=\"1.0\"?>\n<!DOCTYPE MPD [<!ENTITY e \"x\">]>\n<MPD>&e;</MPD>\n");
  writeFile(media + "/page.m3u8", "<html><body>Not here.</body></html>\n");
  std::string endless = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int i = 0; i < 5001; ++i) endless += "#EXTINF:1,\nhls/v0_000.ts\n";
  writeFile(media + "/endless.m3u8", endless);
  // A CA of our own and a certificate for media.test signed by it.
  if (!shell("cd '" + r +
                 "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
                 "-subj /CN=Quorvane-test-CA 2>&1 && "
                 "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=media.test 2>&1 && "
                 "printf 'subjectAltName=DNS:media.test\\n' > san.cnf && "
                 "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
                 "-extfile san.cnf 2>&1",
             &out))
    error_ = "openssl: " + out;
}

namespace {

std::string nginxConfig(const fs::path& dir, const std::string& address, const std::string& wrong,
                        const StreamMaterial& m) {
  const std::string d = dir.string();
  std::string c =
      "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
      "user root;\n"  // the media lie in the test's private folder
      "worker_processes 1;\ndaemon off;\npid " +
      d + "/nginx.pid;\nerror_log " + d +
      "/error.log;\n"
      "events { worker_connections 64; }\n"
      "http {\n  access_log off;\n  client_body_temp_path " +
      d + "/body;\n  proxy_temp_path " + d +
      "/proxy;\n"
      "  fastcgi_temp_path " +
      d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n  scgi_temp_path " + d +
      "/scgi;\n"
      "  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; application/dash+xml mpd; video/mp4 m4s; }\n"
      "  server { listen " +
      address + ":80; root " + m.media().string() +
      "; }\n"
      "  server { listen " +
      address +
      ":8080; location / { return 302 /again$uri; } }\n"
      "  server { listen " +
      address + ":443 ssl; ssl_certificate " + (m.root() / "server.pem").string() + "; ssl_certificate_key " +
      (m.root() / "server.key").string() + "; root " + m.media().string() + "; }\n";
  if (!wrong.empty()) c += "  server { listen " + wrong + ":1935; return 404; }\n";
  c += "}\nrtmp { server { listen " + address + ":1935; application live { live on; } } }\n";
  return c;
}

}  // namespace

StreamNginx::StreamNginx(const std::string& netns, const std::string& address, const std::string& wrong,
                         const StreamMaterial& material) {
  writeFile(dir_.path() / "nginx.conf", nginxConfig(dir_.path(), address, wrong, material));
  server_ = std::make_unique<NetnsServer>(
      netns, std::vector<std::string>{"nginx", "-p", dir_.path().string(), "-c", (dir_.path() / "nginx.conf").string()},
      (dir_.path() / "out.log").string(),
      [=] { return tcpAccepts(netns, address, 80) && tcpAccepts(netns, address, 1935); });
}

}  // namespace qv::test
