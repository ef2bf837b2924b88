// The stream check measured against links whose truth we set (run by hand, as root; README):
// the sustained rate through the emulated link at 10 and 50 Mbit/s and through a token-bucket
// shaper with a 4 MB burst on 10 Mbit/s, beside the true rate; the time of a whole `stream`
// check of a three-variant HLS stream at 20 ms of round trip, beside ffprobe's on the same URL.
//
//   stream_bench [RUNS]   (3 by default; medians)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "emulated_link.h"
#include "run_command.h"
#include "stream_servers.h"
#include "temp_folder.h"
#include "test_netns.h"
#include "test_network.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
  double rate = 0;  // bit/s of the first variant
  double startupMs = 0;
  double wallMs = 0;
  bool ok = false;
};

Run streamCheck(TestNetwork& network, const std::string& client, const std::vector<std::string>& extra,
                const TempFolder& home) {
  std::vector<std::string> argv = {kCli, "stream"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("--json");
  const CommandResult r = runCommand(
      network.command(client, argv), 180000,
      {"QUORVANE_HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string()});
  Run out;
  out.wallMs = r.elapsedMs;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex(R"re("rate":([0-9]+),"playable")re"))) out.rate = std::stod(m[1]);
  if (std::regex_search(r.out, m, std::regex(R"re("startup_ms":([0-9]+))re"))) out.startupMs = std::stod(m[1]);
  out.ok = r.exitStatus == 0 || r.exitStatus == 3;
  if (!out.ok) std::fprintf(stderr, "stream check failed (%d): %s%s\n", r.exitStatus, r.out.c_str(), r.err.c_str());
  return out;
}

void rateCase(const char* name, double bitsPerSecond, double trueGoodput, int runs, const StreamMaterial& media,
              TestNetwork& network, const std::string& client) {
  TempFolder home;
  std::vector<double> rates;
  for (int i = 0; i < runs; ++i) {
    const Run r = streamCheck(network, client,
                              {"http://media.test/hls/v0.m3u8", "--stream-only", "--variant-time", "6000"}, home);
    if (r.ok) rates.push_back(r.rate);
  }
  (void)media;
  const double m = median(rates);
  std::printf("| %s | %.2f Mbit/s | %.2f Mbit/s | %.2f Mbit/s | %+.1f%% |\n", name, bitsPerSecond / 1e6,
              trueGoodput / 1e6, m / 1e6, (m / trueGoodput - 1) * 100);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!TestNetns::unavailableReason().empty()) {
    std::fprintf(stderr, "stream_bench: needs root (network namespaces)\n");
    return 1;
  }
  // One variant of 60 Mbit/s, ten seconds: more than six seconds of download at any rate here.
  const StreamMaterial big({60000, 1000}, 10);
  if (!big.error().empty()) {
    std::fprintf(stderr, "stream_bench: %s\n", big.error().c_str());
    return 1;
  }
  // TCP carries 1448 bytes of a 1500-byte IP datagram (timestamps on); the emulated link counts
  // datagrams, the token bucket Ethernet frames (1514 bytes).
  const double overIp = 1448.0 / 1500, overEthernet = 1448.0 / 1514;
  std::printf("| link | rate | true TCP rate | sustained (median of %d) | difference |\n|---|---|---|---|---|\n", runs);
  for (double rate : {10e6, 50e6}) {
    EmulatedLink link({100e6, 1000}, {rate, 1000});
    if (!link.ok()) {
      std::fprintf(stderr, "stream_bench: %s\n", link.error().c_str());
      return 1;
    }
    link.network().setHosts(link.client(),
                            std::string("127.0.0.1 localhost\n") + EmulatedLink::kServer + " media.test\n");
    StreamNginx nginx(link.server(), EmulatedLink::kServer, {}, big);
    if (!nginx->ok()) {
      std::fprintf(stderr, "stream_bench: %s\n", nginx->error().c_str());
      return 1;
    }
    rateCase(rate == 10e6 ? "emulated link" : "emulated link", rate, rate * overIp, runs, big, link.network(),
             link.client());
  }
  {
    TestNetwork network;
    const std::string client = network.addHost(), server = network.addHost();
    network.link(client, "10.84.0.1/24", server, "10.84.0.2/24");
    network.run(server, "tc qdisc add dev v0b root tbf rate 10mbit burst 4mb latency 2s");
    network.setHosts(client, "127.0.0.1 localhost\n10.84.0.2 media.test\n");
    StreamNginx nginx(server, "10.84.0.2", {}, big);
    if (!network.ok() || !nginx->ok()) {
      std::fprintf(stderr, "stream_bench: %s%s\n", network.error().c_str(), nginx->error().c_str());
      return 1;
    }
    rateCase("token bucket, 4 MB burst", 10e6, 10e6 * overEthernet, runs, big, network, client);
  }
  {
    // Three variants (8, 2, 1 Mbit/s) at 20 ms of round trip on 50 Mbit/s each way.
    EmulatedLink link({50e6, 10000}, {50e6, 10000});
    link.network().setHosts(link.client(),
                            std::string("127.0.0.1 localhost\n") + EmulatedLink::kServer + " media.test\n");
    StreamNginx nginx(link.server(), EmulatedLink::kServer);
    if (!link.ok() || !nginx->ok()) {
      std::fprintf(stderr, "stream_bench: %s%s\n", link.error().c_str(), nginx->error().c_str());
      return 1;
    }
    TempFolder home;
    const std::string url = "http://media.test/hls/master.m3u8";
    std::vector<double> whole, shorter, only, startup, probe;
    for (int i = 0; i < runs; ++i) {
      const Run a = streamCheck(link.network(), link.client(), {url}, home);
      const Run s = streamCheck(link.network(), link.client(), {url, "--overlap"}, home);
      const Run b = streamCheck(link.network(), link.client(), {url, "--stream-only"}, home);
      whole.push_back(a.wallMs);
      shorter.push_back(s.wallMs);
      only.push_back(b.wallMs);
      startup.push_back(b.startupMs);
      const CommandResult f = runCommand(
          link.network().command(link.client(), {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", url}),
          60000);
      probe.push_back(f.elapsedMs);
    }
    std::printf("\n| 3-variant HLS at 20 ms round trip (median of %d) | time |\n|---|---|\n", runs);
    std::printf("| `stream URL` (resolve, echo, trace, bandwidth estimate, stream) | %.2f s |\n", median(whole) / 1000);
    std::printf("| `stream URL --overlap` (the shorter bandwidth series) | %.2f s |\n", median(shorter) / 1000);
    std::printf("| `stream URL --stream-only` | %.2f s |\n", median(only) / 1000);
    std::printf("| start-up of the top variant (playlist to first segment) | %.0f ms |\n", median(startup));
    std::printf("| `ffprobe` on the same URL (whole run) | %.0f ms |\n", median(probe));
  }
  return 0;
}
