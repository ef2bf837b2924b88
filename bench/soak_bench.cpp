// Whether the desktop program's memory stays flat over many test runs: the real program under
// Xvfb runs one provider (this computer, 127.0.0.1, Flash MX only) again and again, from the
// main page to the results page and back, and its resident size and heap in use are printed
// every STEP runs, with the growth per run between the first printed step and the last.
//
//   build/bin/soak_bench [RUNS] [STEP]          (1000 and 100 by default)
//   build/bin/soak_bench RUNS STEP heaptrack -o FILE   (started through a profiler)
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_session.h"

namespace {

constexpr const char* kCatalogue =
    "<root bandwidth=\"64\"><provider name=\"This computer\" ip=\"127.0.0.1\" flash=\"1\" qt=\"0\" real=\"0\" "
    "winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"0\" chk_winmedia=\"0\" chk_self=\"1\" "
    "editable=\"1\"/></root>";

// A listener on 127.0.0.1:port that takes every connection and closes it, as a streaming server
// that accepts would: the run's port probe finds the format's port open.
class OpenPort {
 public:
  explicit OpenPort(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 64) == 0;
    if (ok_)
      thread_ = std::thread([this] {
        for (;;) {
          const int peer = accept(fd_, nullptr, nullptr);
          if (peer < 0) return;  // shut down
          close(peer);
        }
      });
  }
  ~OpenPort() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

struct Memory {
  long resident = -1;
  long heap = -1;
};

Memory memoryOf(qv::test::GuiSession& session) {
  Memory m;
  const auto answer = session.request("memory");
  if (answer && !answer->empty()) std::istringstream((*answer)[0]) >> m.resident >> m.heap;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int step = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  OpenPort flash(1935);
  if (!flash.ok()) {
    std::perror("soak_bench: cannot listen on 127.0.0.1:1935");
    return 1;
  }
  qv::test::GuiDisplay display;
  display.watchdog = false;  // a thousand runs take minutes
  qv::test::GuiSession session(display);
  if (argc > 3) session.setLauncher(std::vector<std::string>(argv + 3, argv + argc));
  std::ofstream(session.home() / "data.xml", std::ios::binary) << kCatalogue;
  if (!session.start({})) return 1;
  auto main = session.waitForWindow([](const qv::test::GuiWindow& w) { return w.kind == "main" && w.visible; });
  if (!main) return 1;
  const auto pageIs = [&](const std::string& name) {
    return session.waitUntil(
        [&] {
          for (const auto& w : session.windows())
            if (w.id == main->id)
              return w.extra == "quorvane://app/" + name && session.eval(main->id, "document.readyState") == "complete";
          return false;
        },
        60000);
  };
  const auto mainPageReady = [&] {
    return session.waitUntil(
        [&] {
          const auto answer = session.request("state " + main->id);
          return answer && !answer->empty() && std::atoi((*answer)[0].c_str()) == 2;
        },
        60000);
  };
  if (!mainPageReady()) return 1;
  const auto runsBegun = [&] {
    std::size_t n = 0;
    for (const auto& line : session.journal()) n += line == "run begun";
    return n;
  };
  std::printf("%6s %12s %12s\n", "runs", "resident kB", "heap kB");
  Memory first;
  int firstAt = 0;
  int questions = 0;
  Memory last;
  for (int run = 1; run <= runs; ++run) {
    // A command sent while the main page is still being laid out after the way back may be lost
    // with it: sent again until the run has begun.
    const std::size_t begun = runsBegun();
    for (int attempt = 0; attempt < 5 && runsBegun() == begun; ++attempt) {
      session.eval(main->id, "SendCommand('|StartTests,64|'); 0");
      session.waitUntil([&] { return runsBegun() > begun; }, 3000);
    }
    // A stage that fails on a loaded machine (an echo lost) asks; the bench continues, and counts it.
    const bool reached = session.waitUntil(
        [&] {
          for (const auto& w : session.windows()) {
            if (w.title.starts_with("Quorvane: Error #") && w.visible) {
              session.request("key " + w.id + " Return");
              ++questions;
            }
            if (w.id == main->id && w.extra == "quorvane://app/results.html")
              return session.eval(main->id, "document.readyState") == "complete";
          }
          return false;
        },
        120000);
    if (!reached) {
      std::fprintf(stderr, "run %d did not reach the results page\n", run);
      for (const auto& w : session.windows())
        std::fprintf(stderr, "  %s %s %s | %s\n", w.id.c_str(), w.kind.c_str(), w.title.c_str(), w.extra.c_str());
      return 1;
    }
    session.eval(main->id, "window.external.OnTestParams(); 0");
    if (!pageIs("main.html") || !mainPageReady()) {
      std::fprintf(stderr, "run %d did not come back to the main page\n", run);
      return 1;
    }
    if (run % step == 0 || run == runs) {
      session.request("journal-clear");  // the test control's own record, not the program's
      last = memoryOf(session);
      if (firstAt == 0) {
        first = last;
        firstAt = run;
      }
      std::printf("%6d %12ld %12ld\n", run, last.resident / 1024, last.heap / 1024);
      std::fflush(stdout);
    }
  }
  if (runs > firstAt && firstAt > 0)
    std::printf("growth from run %d to %d: resident %.1f kB per run, heap %.1f kB per run\n", firstAt, runs,
                static_cast<double>(last.resident - first.resident) / 1024.0 / (runs - firstAt),
                static_cast<double>(last.heap - first.heap) / 1024.0 / (runs - firstAt));
  if (questions > 0) std::printf("%d error questions answered with Continue\n", questions);
  session.request("close " + main->id);
  session.waitForExit(20000);
  return 0;
}
