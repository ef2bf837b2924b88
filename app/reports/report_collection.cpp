#include "reports/report_collection.h"

#include <mutex>

#include "common/regular_file.h"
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

bool writeReportFile(const std::filesystem::path& path, const std::string& text, std::string* problem) {
  // As the catalogue is saved: a FIFO or a device is never opened (it would wait, or swallow the
  // reports), and an old file stays whole until the new one is complete.
  return replaceFile(path, text, problem);
}

std::optional<std::string> readReportFile(const std::filesystem::path& path, std::string* problem) {
  FileRead file = readRegularFile(path, kMaxReportFileBytes);
  if (!file.bytes) {
    if (problem) *problem = file.error;
    return std::nullopt;
  }
  std::string text = std::move(*file.bytes);
  if (text.empty()) {
    if (problem) *problem = "is empty";
    return std::nullopt;
  }
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace qv::reports
