#include "reports/report_collection.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "reports/report_renderer.h"

namespace qv::reports {

std::string collectReportText(engine::TestRun& run, const catalogue::ProviderCatalogue& catalogue, bool singleHostMode,
                              std::int32_t singleHostGuid) {
  std::lock_guard lock(run);  // a worker may still write its record
  std::string text;
  const auto add = [&](std::int32_t guid) {
    if (engine::TestJob* job = run.find(guid)) text += renderReport(*job);
  };
  if (singleHostMode) {
    add(singleHostGuid);
    for (const auto& p : catalogue.providers())
      if (p->derived) add(p->guid);
  } else {
    for (const auto& p : catalogue.providers())
      if (p->checks & catalogue::CHK_SELF) add(p->guid);
  }
  return text;
}

bool writeReportFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string> readReportFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = bytes.str();
  if (text.empty()) return std::nullopt;
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace qv::reports
