// Where the program's data files live: the files an installation ships (read-only, under
// share/quorvane beside the program's own folder) and the user's working copies (the data
// folder: $QUORVANE_HOME when set, else $XDG_DATA_HOME/quorvane, else ~/.local/share/quorvane).
#pragma once

#include <filesystem>
#include <string>

namespace qv {

std::filesystem::path dataFolder();
// Where the program keeps its files: the data folder (its working catalogue, its "Saved
// Reports"), never the folder of the executable.
inline std::filesystem::path programFolder() { return dataFolder(); }
std::filesystem::path shippedDataFolder();

// The largest shipped data file that is copied.
inline constexpr std::size_t kMaxDataFileBytes = 256u * 1024 * 1024;

// The working copy of a data file, copied from the shipped one when the user has none yet.
// Empty, with the reason in `error`, when there is neither or the copy cannot be made.
std::filesystem::path workingCopy(const std::string& fileName, std::string* error = nullptr);

// A file as shipped, preferring a copy in the data folder (installation data the user may
// override, such as errors.xml).
std::filesystem::path dataFile(const std::string& fileName);

}  // namespace qv
