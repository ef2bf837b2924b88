// The test engine's own cost: a run over N providers against HOST, timed beside the same
// probes run directly one after another in the same process. Run by hand, inside a network
// namespace whose host answers (scripts/bench/test_run.sh does this):
//   build/bin/engine_bench HOST [PROVIDERS]
// With --probes it only runs the probes of one provider's test once, with the worker's
// arguments, and exits: the bare work that a whole `quorvane-cli test HOST` process is timed
// against.
//   build/bin/engine_bench --probes HOST
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/provider_catalogue.h"
#include "engine/format_rules.h"
#include "engine/provider_worker.h"
#include "engine/run_coordinator.h"
#include "engine/test_messages.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "qvapi.h"

using namespace qv;

namespace {

class Quiet : public engine::RunObserver {
  void insertProgress(const std::string&, std::int32_t, bool) override {}
  void enableTestParams(bool) override {}
  void enableViewResults(bool) override {}
  void enableCancel(std::int32_t, bool) override {}
};

double millisSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Starts a probe to this thread and waits for its final message.
void runProbe(int handle, std::uint32_t finalId) {
  if (handle == 0) return;
  Message m;
  while (getMessage(m))
    if (m.window == 0 && m.id == finalId) return;
}

// What a worker runs for a provider given by address with every format chosen.
void runOneTestsProbes(const std::string& host, ThreadId self) {
  const std::vector<std::int32_t> ports = engine::portsToProbe(catalogue::kAllFormats);
  runProbe(QvDoPing(host.c_str(), 1000, 4, self, 1), PM_PING_DONE);
  runProbe(QvDoTracert(host.c_str(), 3, 1000, 30, self, 1), PM_TRACE_DONE);
  runProbe(QvDoPathchar(host.c_str(), 1000, self, 1), PM_PATHCHAR_DONE);
  runProbe(QvDoPortsProbe(host.c_str(), 3000, ports.data(), static_cast<int>(ports.size()), self, 1), PM_PORTS_DONE);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--probes") {
    QvInitialize();
    runOneTestsProbes(argv[2], currentThreadId());
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: engine_bench HOST [PROVIDERS] | engine_bench --probes HOST\n");
    return 2;
  }
  const std::string host = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 20;
  QvInitialize();
  const ThreadId self = currentThreadId();
  static const int kPorts[] = {80, 554, 1755, 1935, 6060, 7070};

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    runProbe(QvDoPing(host.c_str(), 1000, 4, self, 1), PM_PING_DONE);
    runProbe(QvDoTracert(host.c_str(), 3, 1000, 30, self, 1), PM_TRACE_DONE);
    runProbe(QvDoPathchar(host.c_str(), 1000, self, 1), PM_PATHCHAR_DONE);
    runProbe(QvDoPortsProbe(host.c_str(), 3000, kPorts, 6, self, 1), PM_PORTS_DONE);
  }
  const double probesMs = millisSince(start);

  catalogue::ProviderCatalogue providers;
  for (int i = 0; i < count; ++i) {
    catalogue::Provider& p = providers.addBack();
    p.name = "bench " + std::to_string(i);
    p.host = host;
    p.formats = catalogue::kAllFormats;
    p.checks = catalogue::kAllFormats | catalogue::CHK_SELF;
  }
  bool done = false;
  const WindowHandle window = createWindow([&](WindowHandle, std::uint32_t id, WParam, LParam) -> LResult {
    if (id == engine::WM_TEST_ALL_DONE) done = true;
    return id == engine::WM_TEST_ASK_ERROR ? engine::kAnswerContinue : 0;
  });
  Quiet quiet;
  engine::TestCoordinator coordinator(window, quiet);
  start = std::chrono::steady_clock::now();
  coordinator.beginRun(providers, nullptr);
  Message m;
  while (!done && getMessage(m)) dispatchMessage(m);
  const double runMs = millisSince(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d providers: probes alone %.1f ms, test run %.1f ms; engine overhead %.3f ms per provider; "
              "peak resident memory %ld KiB\n",
              count, probesMs, runMs, (runMs - probesMs) / count, usage.ru_maxrss);
  return 0;
}
