// How long the main page takes to show the providers table: from the end of the catalogue
// update (WM_UPDATEDONE) until the table has been filled and laid out, for catalogues of
// 1,000 and 10,000 providers (or the sizes given), on the real program under Xvfb.
//
//   build/bin/panel_bench [RUNS] [PROVIDERS...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui_session.h"

namespace {

std::string catalogue(int providers) {
  std::string xml = "<root bandwidth=\"128\">";
  for (int i = 0; i < providers; ++i) {
    const bool own = i % 3 == 0;
    xml += "<provider name=\"Streaming relay number " + std::to_string(i) + "\" ip=\"relay" + std::to_string(i) +
           ".test\" flash=\"1\" qt=\"1\" real=\"" + (i % 2 ? "1" : "0") +
           "\" winmedia=\"1\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"1\" chk_winmedia=\"1\" chk_self=\"" +
           (i % 4 ? "1" : "0") + "\" editable=\"" + (own ? "1" : "0") + "\"/>";
  }
  return xml + "</root>";
}

long timing(const std::vector<std::string>& journal, const std::string& name) {
  for (const auto& line : journal)
    if (line.starts_with("timing " + name + " ")) return std::atol(line.c_str() + 8 + name.size());
  return -1;
}

// Milliseconds from the update's end to the table laid out; -1 when the run failed.
long oneRun(int providers) {
  qv::test::GuiSession session;
  std::ofstream(session.home() / "data.xml", std::ios::binary) << catalogue(providers);
  if (!session.start({})) return -1;
  std::vector<std::string> journal;
  if (!session.waitUntil(
          [&] {
            journal = session.journal();
            return timing(journal, "panel-drawn") >= 0;
          },
          60000))
    return -1;
  auto main = session.waitForWindow([](const qv::test::GuiWindow& w) { return w.kind == "main"; });
  const std::string rows = main ? session.eval(main->id, "ProvsRows().length") : "";
  if (rows != std::to_string(std::max(providers, 7))) {
    std::fprintf(stderr, "the table has %s rows, not %d\n", rows.c_str(), providers);
    return -1;
  }
  return timing(journal, "panel-drawn") - timing(journal, "update-done");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  for (int providers : sizes) {
    std::vector<long> times;
    for (int r = 0; r < runs; ++r) {
      const long ms = oneRun(providers);
      if (ms < 0) {
        std::fprintf(stderr, "run %d with %d providers failed\n", r + 1, providers);
        return 1;
      }
      times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%6d providers: median %ld ms, fastest %ld ms, slowest %ld ms (%d runs)\n", providers,
                times[times.size() / 2], times.front(), times.back(), runs);
  }
  return 0;
}
