// The commands of quorvane-cli that need no catalogue, and what every command shares. Each takes
// the arguments after its name and returns the exit status: 0 the probe finished, 1 it failed, 2
// the command line was wrong. The catalogue's commands are in catalogue_commands.h.
#pragma once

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

// Whether everything written to the standard output reached it (flushed now); false after saying
// why not on the standard error.
bool outputWritten();

// Prints "quorvane-cli: <problem>" and a pointer to the command's help; returns kExitUsage.
int usageError(const std::string& command, const std::string& problem);

struct ParsedArguments;
// What every command does first: print its usage for --help (kExitFinished) or report a parse
// error (kExitUsage); empty when the command should go on.
std::optional<int> helpOrUsageError(const ParsedArguments& parsed, const std::string& command, const char* usage);

}  // namespace qv::cli
