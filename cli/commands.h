// The commands of quorvane-cli. Each takes the arguments after its name and returns the exit
// status: 0 the probe finished, 1 it failed, 2 the command line was wrong.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
// The user's catalogue (made from the shipped one on first use) loaded into the process's
// catalogue, as the program does at start-up; its path, or empty after saying why not.
std::optional<std::filesystem::path> loadWorkingCatalogue();
// What every command does first: print its usage for --help (kExitFinished) or report a parse
// error (kExitUsage); empty when the command should go on.
std::optional<int> helpOrUsageError(const ParsedArguments& parsed, const std::string& command, const char* usage);

}  // namespace qv::cli
