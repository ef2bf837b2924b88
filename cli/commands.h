// The commands of quorvane-cli. Each takes the arguments after its name and returns the exit
// status: 0 the probe finished, 1 it failed, 2 the command line was wrong.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_lock.h"

namespace qv::cli {

inline constexpr int kExitFinished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int runResolve(const std::vector<std::string>& args);
int runPing(const std::vector<std::string>& args);
int runTrace(const std::vector<std::string>& args);
int runPathchar(const std::vector<std::string>& args);
int runPorts(const std::vector<std::string>& args);
int runProviders(const std::vector<std::string>& args);
int runUpdate(const std::vector<std::string>& args);
int runTest(const std::vector<std::string>& args);

// Prints "quorvane-cli: <problem>" and a pointer to the command's help; returns kExitUsage.
int usageError(const std::string& command, const std::string& problem);

struct ParsedArguments;
struct WorkingCatalogue {
  std::filesystem::path path;
  std::unique_ptr<catalogue::CatalogueLock> lock;  // held while the command changes the file
};
// The user's catalogue (made from the shipped one on first use) loaded into the process's
// catalogue, as the program does at start-up; to change it, under the catalogue lock, which is
// held for as long as the result lives. Empty after saying why not: among others a file that
// is there but holds no catalogue, which no command may then replace.
std::optional<WorkingCatalogue> loadWorkingCatalogue(bool toChange = false);
// The catalogue lock for a change made later on, or null after saying why not.
std::unique_ptr<catalogue::CatalogueLock> lockWorkingCatalogue(const std::filesystem::path& path);
// Sets the bandwidth in the catalogue file as it is now, under the lock, so that changes made
// while a test ran stay; false after saying why not.
bool storeBandwidth(const std::filesystem::path& path, std::int32_t kbps);
// What every command does first: print its usage for --help (kExitFinished) or report a parse
// error (kExitUsage); empty when the command should go on.
std::optional<int> helpOrUsageError(const ParsedArguments& parsed, const std::string& command, const char* usage);

}  // namespace qv::cli
