// The names of report files as the file dialogs hand them over.
#pragma once

#include <filesystem>

namespace qv::ui {

inline constexpr const char* kReportExtension = ".qvr";

// The name with ".qvr" added when its last part has no extension of its own.
std::filesystem::path withReportExtension(const std::filesystem::path& path);

}  // namespace qv::ui
