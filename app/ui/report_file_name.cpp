#include "report_file_name.h"

namespace qv::ui {

std::filesystem::path withReportExtension(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name.has_extension()) return path;
  std::filesystem::path result = path;
  result += kReportExtension;
  return result;
}

}  // namespace qv::ui
