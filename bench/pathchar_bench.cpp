// How close `quorvane-cli pathchar` comes to a link's true rate, and how long its series takes,
// the whole one and the shorter one (--overlap), through emulated links of set rates and delays
// (tests/support/emulated_link.h) and over a plain veth. Run by hand, as root:
//
//   build/bin/pathchar_bench [--cli build/bin/quorvane-cli] [--only NAME]... [--no-full]
//
// Prints one row per case: the true rate (for an asymmetric line the symmetric equivalent,
// 16 / (8/down + 8/up)), each series' figure, its error against the truth and its time.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "emulated_link.h"
#include "run_command.h"
#include "test_network.h"

namespace {

using namespace qv::test;

struct Case {
  std::string name;
  double downBits, upBits;    // 0: a plain veth, no emulated link
  std::uint64_t delayMicros;  // one way, each direction
};

struct Series {
  bool ok = false;
  long long kbps = 0;
  bool atLeast = false;
  int sizes = 0;
  double seconds = 0;
};

// The namespaces alive now, so that Ctrl+C can take them (and what runs in them) away.
std::mutex aliveLock;
std::vector<std::string> alive;

void setAlive(std::vector<std::string> names) {
  std::lock_guard<std::mutex> hold(aliveLock);
  alive = std::move(names);
}

void removeAliveAndExit(int) {
  std::lock_guard<std::mutex> hold(aliveLock);
  for (const auto& ns : alive) {
    shell("ip netns pids " + ns + " 2>/dev/null | xargs -r kill 2>/dev/null");
    shell("ip netns del " + ns + " 2>/dev/null; rm -rf /etc/netns/" + ns);
  }
  std::_Exit(130);
}

Series runSeries(const std::vector<std::string>& command) {
  Series s;
  const auto start = std::chrono::steady_clock::now();
  const CommandResult r = runCommand(command, 30 * 60 * 1000);
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::smatch m;
  static const std::regex result(R"re("kbps":(\d+),"atLeast":(true|false),"sizes":(\d+))re");
  if (r.exitStatus == 0 && std::regex_search(r.out, m, result)) {
    s.ok = true;
    s.kbps = std::stoll(m[1]);
    s.atLeast = m[2] == "true";
    s.sizes = std::stoi(m[3]);
  } else {
    std::fprintf(stderr, "pathchar failed (%d): %s%s\n", r.exitStatus, r.out.c_str(), r.err.c_str());
  }
  return s;
}

std::string figure(const Series& s) {
  if (!s.ok) return "failed";
  return (s.atLeast ? ">= " : "") + std::to_string(s.kbps);
}

std::string error(const Series& s, double truthKbps) {
  if (!s.ok || truthKbps <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", (static_cast<double>(s.kbps) - truthKbps) / truthKbps * 100);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli = "build/bin/quorvane-cli";
  std::vector<std::string> only;
  bool full = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cli" && i + 1 < argc) {
      cli = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only.push_back(argv[++i]);
    } else if (a == "--no-full") {
      full = false;
    } else {
      std::fprintf(stderr, "usage: %s [--cli PATH] [--only NAME]... [--no-full]\n", argv[0]);
      return 2;
    }
  }
  if (geteuid() != 0) {
    std::fprintf(stderr, "pathchar_bench makes network namespaces: run it as root\n");
    return 1;
  }
  // Ctrl+C and kill remove what this run made; the signals are taken by one thread of their own.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    sigwait(&stops, &signal);
    removeAliveAndExit(signal);
  }).detach();

  std::vector<Case> cases;
  for (double mbit : {1.0, 10.0, 50.0})
    for (std::uint64_t ms : {0, 10, 50}) {
      char name[64];
      std::snprintf(name, sizeof name, "%g/%g Mbit/s %llu ms", mbit, mbit, static_cast<unsigned long long>(ms));
      cases.push_back({name, mbit * 1e6, mbit * 1e6, ms * 1000});
    }
  cases.push_back({"20/2 Mbit/s 10 ms", 20e6, 2e6, 10000});
  cases.push_back({"veth, no link", 0, 0, 0});

  std::printf("%-22s %10s | %12s %8s %8s | %12s %8s %7s\n", "case (down/up, 1 way)", "true kbit/s", "whole series",
              "error", "time s", "short series", "error", "time s");
  for (const Case& c : cases) {
    if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
    const double truth = c.downBits > 0 ? 16.0 / (8.0 / c.downBits + 8.0 / c.upBits) / 1000.0 : 0;
    Series whole, shorter;
    const auto measure = [&](TestNetwork& network, const std::string& client, const char* server) {
      const auto command = [&](bool overlap) {
        std::vector<std::string> args = {cli, "pathchar", server, "--json"};
        if (overlap) args.push_back("--overlap");
        return network.command(client, args);
      };
      if (full) whole = runSeries(command(false));
      shorter = runSeries(command(true));
    };
    if (c.downBits > 0) {
      EmulatedLink link({c.upBits, c.delayMicros}, {c.downBits, c.delayMicros});
      if (!link.ok()) {
        std::fprintf(stderr, "%s: %s\n", c.name.c_str(), link.error().c_str());
        return 1;
      }
      setAlive({link.client(), link.router(), link.server()});
      measure(link.network(), link.client(), EmulatedLink::kServer);
    } else {
      TestNetwork network;
      const std::string client = network.addHost(), server = network.addHost();
      network.link(client, "10.74.9.1/24", server, "10.74.9.2/24");
      if (!network.ok()) {
        std::fprintf(stderr, "%s: %s\n", c.name.c_str(), network.error().c_str());
        return 1;
      }
      setAlive({client, server});
      measure(network, client, "10.74.9.2");
    }
    setAlive({});
    char wholeTime[32] = "-";
    if (full) std::snprintf(wholeTime, sizeof wholeTime, "%.1f", whole.seconds);
    std::printf("%-22s %10s | %12s %8s %8s | %12s %8s %7.1f\n", c.name.c_str(),
                truth > 0 ? std::to_string(std::lround(truth)).c_str() : "-", full ? figure(whole).c_str() : "-",
                full ? error(whole, truth).c_str() : "-", wholeTime, figure(shorter).c_str(),
                error(shorter, truth).c_str(), shorter.seconds);
    std::fflush(stdout);
  }
  return 0;
}
