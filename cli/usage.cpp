// What every command says about its command line.
#include <iostream>

#include "command_line.h"
#include "commands.h"

namespace qv::cli {

int usageError(const std::string& command, const std::string& problem) {
  std::cerr << "quorvane-cli: " << problem << "\n"
            << "Try 'quorvane-cli " << (command.empty() ? "" : command + " ") << "--help'.\n";
  return kExitUsage;
}

std::optional<int> helpOrUsageError(const ParsedArguments& parsed, const std::string& command, const char* usage) {
  if (parsed.has("--help")) {
    std::cout << usage;
    return kExitFinished;
  }
  if (!parsed.error.empty()) return usageError(command, parsed.error);
  return std::nullopt;
}

}  // namespace qv::cli
