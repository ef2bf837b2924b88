// The reports of a run together: collected in the catalogue's order for viewing and saving, and
// the report file (the rendered reports one after the other, UTF-8, nothing else).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/provider_catalogue.h"
#include "engine/run_records.h"

namespace qv::reports {

// Single-host runs: the single host's report, then those of the derived entries (its further
// addresses) in catalogue order. Otherwise every selected entry's, in catalogue order. Entries
// without a test record are skipped.
std::string collectReportText(engine::TestRun& run, const catalogue::ProviderCatalogue& catalogue, bool singleHostMode,
                              std::int32_t singleHostGuid);

// Regular files only, written whole through a temporary file beside it and a rename (a link
// stays a link); false, with the reason in `problem`, for anything else or a failed write.
bool writeReportFile(const std::filesystem::path& path, const std::string& text, std::string* problem = nullptr);
// Reports are a few kilobytes per provider: a file larger than this is no report of ours.
inline constexpr std::size_t kMaxReportFileBytes = 16u * 1024 * 1024;

// Empty for a missing, unreadable or empty file, one that is not a regular file (a directory,
// a FIFO, a device) or one larger than kMaxReportFileBytes, with the reason in `problem`; the
// text ends at its first zero byte. Callers show kFailedToLoad.
std::optional<std::string> readReportFile(const std::filesystem::path& path, std::string* problem = nullptr);

inline constexpr const char* kFailedToSave = "Failed to save testing results.";
inline constexpr const char* kFailedToLoad = "Failed to load saved report.";

}  // namespace qv::reports
