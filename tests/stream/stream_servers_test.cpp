// quorvane-cli stream, ports --service and test --service against real servers in namespaces:
// nginx (HTTP, HTTPS with a CA of the test's own, RTMP), GStreamer's RTSP server, an SRT
// listener, and the wrong services where streaming servers should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "emulated_link.h"
#include "file_text.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "netns_server.h"
#include "run_command.h"
#include "stream_servers.h"
#include "temp_folder.h"
#include "test_network.h"

namespace {

using namespace qv::test;
namespace fs = std::filesystem;

const std::string kCli = QV_CLI_PATH;
const std::string kSupport = QV_TEST_SUPPORT_DIR;

// client — server on one link; the server has a second address for the wrong services.
class StreamServers : public ::testing::Test {
 protected:
  static constexpr const char* kServer = "10.83.0.2";
  static constexpr const char* kWrong = "10.83.0.3";
  void SetUp() override {
    QV_SKIP_WITHOUT_NAMESPACES();
    ASSERT_TRUE(StreamMaterial::get().error().empty()) << StreamMaterial::get().error();
    client_ = network_.addHost();
    server_ = network_.addHost();
    network_.link(client_, "10.83.0.1/24", server_, "10.83.0.2/24");
    network_.run(server_, "ip addr add 10.83.0.3/24 dev v0b");
    network_.setHosts(client_, "127.0.0.1 localhost\n10.83.0.2 media.test\n");
    ASSERT_TRUE(network_.ok()) << network_.error();
  }
  CommandResult cli(std::vector<std::string> args, int timeoutMs = 60000) {
    args.insert(args.begin(), kCli);
    return runCommand(network_.command(client_, args), timeoutMs,
                      {"QUORVANE_HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.path().string()});
  }
  TestNetwork network_;
  std::string client_, server_;
  TempFolder home_;
};

TEST_F(StreamServers, EachServiceAnswersItsHelloAndTheWrongOnesAreNamed) {
  StreamNginx nginx(server_, kServer, kWrong);
  ASSERT_TRUE(nginx->ok()) << nginx->error();
  NetnsServer rtsp(server_, {"/usr/bin/python3", kSupport + "/rtsp_server.py", kServer, "554", "/cam"},
                   (home_.path() / "rtsp.log").string(), [&] { return tcpAccepts(server_, kServer, 554); });
  ASSERT_TRUE(rtsp.ok()) << rtsp.error();
  NetnsListener silent(server_, kWrong, 7070);  // takes the connection, never says a word
  // TLS and nothing else on an RTSP port (nginx would answer a plain request in HTTP).
  NetnsServer tls(server_,
                  {"openssl", "s_server", "-quiet", "-accept", std::string(kWrong) + ":554", "-cert",
                   (StreamMaterial::get().root() / "server.pem").string(), "-key",
                   (StreamMaterial::get().root() / "server.key").string()},
                  (home_.path() / "tls.log").string(), [&] { return tcpAccepts(server_, kWrong, 554); });
  ASSERT_TRUE(tls.ok()) << tls.error();
  ASSERT_TRUE(silent.ok()) << silent.error();

  CommandResult r = cli({"ports", kServer, "80", "554", "1935", "--service", "--timeout", "2000"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("port 80: HTTP answered"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("port 554: RTSP answered"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("port 1935: RTMP answered"), std::string::npos) << r.out;

  r = cli({"ports", kWrong, "1935", "554", "7070", "--service", "--timeout", "2000", "--json"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(R"x({"service":"another service answered (HTTP)","port":1935})x"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"x({"service":"another service answered (TLS)","port":554})x"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"({"service":"silent after the connection","port":7070})"), std::string::npos) << r.out;

  r = cli({"ports", kServer, "80"});
  EXPECT_EQ(r.out.find("answered"), std::string::npos) << "no service check without the option: " << r.out;
}

TEST_F(StreamServers, AFirewallThatTakesEveryConnectionNoLongerMakesEveryFormatAvailable) {
  // Every TCP connection to the second address ends at one listener that says nothing.
  NetnsListener sink(server_, kWrong, 9);
  ASSERT_TRUE(sink.ok()) << sink.error();
  network_.run(
      server_,
      "nft add table ip portal && nft add chain ip portal pre \\{ type nat hook prerouting priority -100 \\; \\} && "
      "nft add rule ip portal pre ip daddr 10.83.0.3 tcp dport != 9 dnat to 10.83.0.3:9");
  ASSERT_TRUE(network_.ok()) << network_.error();
  CommandResult r = cli({"test", kWrong, "--json"});
  EXPECT_NE(r.out.find(R"("formatres":"ok")"), std::string::npos) << "every port open, every format: " << r.out;
  const auto report = home_.path() / "service.qvr";
  EXPECT_NE(r.out.find(R"("name":"Flash MX","avail":"Available")"), std::string::npos) << r.out;
  r = cli({"test", kWrong, "--json", "--service", "--report", report.string()});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  // The greeted ports stayed silent; only Windows Media, whose port has no hello of its own,
  // keeps the open rule.
  for (const char* format : {"Flash MX", "Quicktime", "Real media"})
    EXPECT_NE(r.out.find(std::string(R"("name":")") + format + R"(","avail":"Not available")"), std::string::npos)
        << format << "\n"
        << r.out;
  EXPECT_NE(r.out.find(R"("name":"WMedia","avail":"Available")"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find(
          R"("number":"1935","name":"Flash Server MX: Communication port","type":"TCP","service":"silent after the connection")"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(
                R"("number":"1755","name":"MS-Streaming: Communication port","type":"TCP","service":"not identified")"),
            std::string::npos)
      << r.out;
  const std::string html = readFile(report);
  EXPECT_NE(html.find("<th>Service</th>"), std::string::npos);
  EXPECT_NE(html.find("silent after the connection"), std::string::npos);
  // The setting does what the option does.
  fs::create_directories(home_.path() / "quorvane");
  writeFile(home_.path() / "quorvane" / "settings.ini", "[Quorvane]\nserviceChecks=1\n");
  r = cli({"test", kWrong, "--json", "--formats", "flash"});
  EXPECT_NE(r.out.find(R"("formatres":"failed")"), std::string::npos) << r.out;
}

TEST_F(StreamServers, RtmpRtspAndSrtServersAnswerTheirChecks) {
  StreamNginx nginx(server_, kServer);
  ASSERT_TRUE(nginx->ok()) << nginx->error();
  // A publisher on the RTMP server, as a live stream has.
  NetnsServer publisher(server_,
                        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
                         (StreamMaterial::get().media() / "hls" / "v2_000.ts").string(), "-c", "copy", "-f", "flv",
                         std::string("rtmp://") + kServer + "/live/test"},
                        (home_.path() / "publish.log").string(), [] { return true; });
  NetnsServer rtsp(server_, {"/usr/bin/python3", kSupport + "/rtsp_server.py", kServer, "8554", "/cam"},
                   (home_.path() / "rtsp.log").string(), [&] { return tcpAccepts(server_, kServer, 8554); });
  ASSERT_TRUE(rtsp.ok()) << rtsp.error();
  NetnsServer srt(server_, {"srt-live-transmit", "-q", "srt://:9000?mode=listener&latency=300", "file://con"},
                  (home_.path() / "srt.log").string(), [&] { return udpBound(server_, 9000); });
  ASSERT_TRUE(srt.ok()) << srt.error();

  const struct {
    std::string url;
    int exit;
    std::vector<std::string> says;
  } cases[] = {
      {"rtmp://media.test/live/test", 0, {"RTMP: handshake done, connect: _result NetConnection.Connect.Success"}},
      {"rtmp://media.test/nothing/here",
       3,
       {"RTMP: handshake done; the server closed the connection without answering connect"}},
      {"rtsp://media.test:8554/cam", 0, {"DESCRIBE: RTSP/1.0 200 OK", "m=video 0 RTP/AVP 26"}},
      {"rtsp://media.test:8554/none", 3, {"RTSP/1.0 404 Not Found"}},
      // TLS first: a certificate of a CA the system does not know is refused before RTMP starts.
      {"rtmps://media.test/live/test", 3, {"the TLS connection failed", "certificate"}},
      {"srt://media.test:9000", 0, {"SRT: a listener answered, latency", "(the listener's 300 ms)"}},
      {"srt://media.test:9001", 3, {"no SRT listener answered within 1000 ms"}},
  };
  for (const auto& c : cases) {
    // A little longer for RTSP: the server makes its pipeline for the first DESCRIBE.
    const bool isRtsp = c.url.rfind("rtsp:", 0) == 0;
    const CommandResult r = cli({"stream", c.url, "--stream-only", "--timeout", isRtsp ? "10000" : "1000"});
    EXPECT_EQ(r.exitStatus, c.exit) << c.url << "\n" << r.out << r.err;
    for (const std::string& words : c.says)
      EXPECT_NE(r.out.find(words), std::string::npos) << c.url << ": " << words << "\n" << r.out;
  }
}

TEST_F(StreamServers, BadAddressesPlaylistsAndManifestsEndWithStatus2) {
  StreamNginx nginx(server_, kServer);
  ASSERT_TRUE(nginx->ok()) << nginx->error();
  const struct {
    std::string url;
    const char* says;
  } cases[] = {
      {"media.test/hls/master.m3u8", "is not a stream address"},
      {"ftp://media.test/x", "is not a stream address's scheme"},
      {"http://media.test/hls/v2_000.ts", "neither an HLS playlist nor a DASH manifest"},
      {"http://media.test/page.m3u8", "neither an HLS playlist nor a DASH manifest"},
      {"http://media.test/dtd.mpd", "document type declaration"},
      {"http://media.test:8080/x.m3u8", "a redirect loop, or more than 5 redirects"},
      {"http://media.test/endless.m3u8", "has no end within 5000 segments"},
  };
  for (const auto& c : cases) {
    const CommandResult r = cli({"stream", c.url, "--stream-only"});
    EXPECT_EQ(r.exitStatus, 2) << c.url << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.url << "\n" << r.err;
  }
  // A certificate the system does not know is refused, unless its CA is named.
  CommandResult r = cli({"stream", "https://media.test/hls/master.m3u8", "--stream-only"});
  EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("certificate"), std::string::npos) << r.out;
  r = cli({"stream", "https://media.test/hls/master.m3u8", "--stream-only", "--ca-file",
           StreamMaterial::get().ca().string(), "--variant-time", "500"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
}

TEST_F(StreamServers, ALivePlaylistIsReloadedAsAPlayerWould) {
  NetnsServer live(server_,
                   {"/usr/bin/python3", kSupport + "/live_hls_server.py", kServer, "80",
                    (StreamMaterial::get().media() / "hls" / "v2_000.ts").string()},
                   (home_.path() / "live.log").string(), [&] { return tcpAccepts(server_, kServer, 80); });
  ASSERT_TRUE(live.ok()) << live.error();
  const CommandResult r = cli(
      {"stream", "http://media.test/live.m3u8", "--stream-only", "--json", "--variant-time", "3500"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(R"("live":"yes")"), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"re("segments":([0-9]+))re"))) << r.out;
  // Three at the start, then at least two more that the reloads brought (one a second).
  EXPECT_GE(std::stoi(m[1]), 5) << r.out;
  EXPECT_LE(std::stoi(m[1]), 8) << "only new segments are taken: " << r.out;
}

// Through a link of 5 Mbit/s towards the client: of the variants declared at 8.8, 2.2 and
// 1.1 Mbit/s (HLS) or 8, 2 and 1 (DASH), the two lower play and the top one does not.
TEST(StreamThroughLink, VariantsBelowTheLinksRatePlayAndThoseAboveDoNot) {
  QV_SKIP_WITHOUT_NAMESPACES();
  ASSERT_TRUE(StreamMaterial::get().error().empty()) << StreamMaterial::get().error();
  EmulatedLink link({50e6, 2000}, {5e6, 2000});
  ASSERT_TRUE(link.ok()) << link.error();
  link.network().setHosts(link.client(),
                          std::string("127.0.0.1 localhost\n") + EmulatedLink::kServer + " media.test\n");
  StreamNginx nginx(link.server(), EmulatedLink::kServer);
  ASSERT_TRUE(nginx->ok()) << nginx->error();
  TempFolder home;
  for (const std::string url : {"https://media.test/hls/master.m3u8", "http://media.test/dash/manifest.mpd"}) {
    const auto report = home.path() / "stream.qvr";
    const CommandResult r = runCommand(
        link.network().command(link.client(), {kCli, "stream", url, "--stream-only", "--json", "--ca-file",
                                               StreamMaterial::get().ca().string(), "--report", report.string()}),
        60000, {"QUORVANE_HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string()});
    EXPECT_EQ(r.exitStatus, 0) << url << "\n" << r.out << r.err;
    std::vector<std::pair<long long, bool>> verdicts;
    std::vector<long long> rates;
    const std::regex variant(R"re("bandwidth":([0-9]+),"rate":([0-9]+),"playable":(true|false))re");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), variant); it != std::sregex_iterator(); ++it) {
      verdicts.emplace_back(std::stoll((*it)[1]), (*it)[3] == "true");
      rates.push_back(std::stoll((*it)[2]));
    }
    ASSERT_EQ(verdicts.size(), 3u) << url << "\n" << r.out;
    EXPECT_FALSE(verdicts[0].second) << url << ": the top variant is above the link";
    EXPECT_TRUE(verdicts[1].second) << url;
    EXPECT_TRUE(verdicts[2].second) << url;
    // The top variant downloads for its whole time: its rate is the link's (IP headers and all).
    EXPECT_GT(rates[0], 3.5e6) << url;
    EXPECT_LT(rates[0], 5.5e6) << url;
    const std::string html = readFile(report);
    EXPECT_NE(html.find("Stream check:"), std::string::npos) << url;
    EXPECT_NE(html.find("1.2 times its declared bandwidth"), std::string::npos) << url;
  }
}

}  // namespace
