// Load and save times of a large catalogue, and the peak memory they take. Run by hand:
//   build/bin/catalogue_bench [PROVIDERS] [RUNS]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "catalogue/catalogue_file.h"

using namespace qv::catalogue;

namespace {

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
  char folder[] = "/tmp/qvbench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::filesystem::path path = std::filesystem::path(folder) / "data.xml";

  const long before = peakKilobytes();
  {
    ProviderCatalogue catalogue;
    for (int i = 0; i < count; ++i) {
      Provider& p = catalogue.addBack();
      p.name = "Streaming provider number " + std::to_string(i);
      p.host = "edge" + std::to_string(i) + ".cdn.example.net";
      p.formats = kAllFormats;
      p.checks = (i % 2 ? kAllFormats : CHK_DTYPE_WM) | (i % 3 ? 0 : CHK_SELF);
      p.editable = i % 5 == 0;
    }
    if (!saveCatalogue(catalogue, path)) return 1;
  }
  std::vector<double> loads, saves;
  for (int r = 0; r < runs; ++r) {
    ProviderCatalogue catalogue;
    auto start = std::chrono::steady_clock::now();
    loadCatalogue(catalogue, path);
    loads.push_back(millisSince(start));
    if (catalogue.size() != static_cast<std::size_t>(count)) return 1;
    start = std::chrono::steady_clock::now();
    if (!saveCatalogue(catalogue, path)) return 1;
    saves.push_back(millisSince(start));
  }
  std::printf("catalogue of %d providers, %ju bytes: load %.1f ms, save %.1f ms (medians of %d runs); "
              "peak resident memory %ld KiB (%ld KiB before the first catalogue)\n",
              count, static_cast<std::uintmax_t>(std::filesystem::file_size(path)), median(loads), median(saves), runs,
              peakKilobytes(), before);
  std::filesystem::remove_all(folder);
  return 0;
}
