// quorvane-cli: the probes and, later, whole test runs from the command line.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "command_line.h"
#include "common/data_folder.h"
#include "commands.h"
#include "qvapi.h"

namespace qv::cli {
namespace {

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const std::vector<std::string>&);
};

constexpr Command kCommands[] = {
    {"test", "test whether streams from a host or the selected providers can reach you", runTest},
    {"resolve", "look a host name up and print its IPv4 addresses", runResolve},
    {"ping", "send ICMP echo requests and print each reply or time-out", runPing},
    {"trace", "trace the route to a host hop by hop", runTrace},
    {"pathchar", "estimate the bandwidth of the path to a host", runPathchar},
    {"ports", "try TCP connections to ports of a host", runPorts},
    {"providers", "list or change the catalogue of providers", runProviders},
    {"update", "fetch a newer catalogue from the update server", runUpdate},
};

void printHelp(std::ostream& out) {
  out << "Usage: quorvane-cli COMMAND [ARGUMENTS...]\n"
         "Checks whether this connection can reach streaming servers.\n\n"
         "Commands:\n";
  for (const Command& c : kCommands) out << "  " << c.name << std::string(12 - std::strlen(c.name), ' ') << c.summary << "\n";
  out << "\nRun 'quorvane-cli COMMAND --help' for a command's arguments.\n"
         "Exit status: 0 the probe finished, 1 it failed, 2 the command line was wrong.\n";
}

}  // namespace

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

std::unique_ptr<catalogue::CatalogueLock> lockWorkingCatalogue(const std::filesystem::path& path) {
  std::string error;
  auto lock = catalogue::CatalogueLock::acquire(path, catalogue::CatalogueLock::Holder::Command,
                                                catalogue::kCommandPatience, &error);
  if (!lock) std::cerr << "quorvane-cli: " << error << "\n";
  return lock;
}

bool storeBandwidth(const std::filesystem::path& path, std::int32_t kbps) {
  const auto lock = lockWorkingCatalogue(path);
  if (!lock) return false;
  catalogue::ProviderCatalogue now;
  std::string error;
  catalogue::loadCatalogue(now, path, &error);
  if (error.empty()) {
    now.setBandwidth(kbps);
    if (catalogue::saveCatalogue(now, path, &error)) return true;
  }
  std::cerr << "quorvane-cli: the bandwidth was not stored in " << path.string() << ": " << error << "\n";
  return false;
}

std::optional<WorkingCatalogue> loadWorkingCatalogue(bool toChange) {
  WorkingCatalogue working;
  // Locked before the first copy is made, so that two first runs cannot copy over each other.
  if (toChange && !(working.lock = lockWorkingCatalogue(dataFolder() / "data.xml"))) return std::nullopt;
  std::string error;
  working.path = workingCopy("data.xml", &error);
  if (working.path.empty()) {
    std::cerr << "quorvane-cli: " << error << "\n";
    return std::nullopt;
  }
  std::string unreadable;
  catalogue::loadCatalogue(catalogue::ProviderCatalogue::instance(), working.path, &unreadable);
  if (!unreadable.empty()) {
    std::cerr << "quorvane-cli: cannot read the catalogue " << working.path.string() << ": " << unreadable
              << "; it is left as it is\n";
    return std::nullopt;
  }
  return working;
}

}  // namespace qv::cli

int main(int argc, char** argv) {
  using namespace qv::cli;
  if (argc < 2) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(std::cout);
    return kExitFinished;
  }
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    if (QvInitialize() != 1) {
      std::cerr << "quorvane-cli: the probe library could not be initialised\n";
      return kExitFailed;
    }
    const int status = c.run(std::vector<std::string>(argv + 2, argv + argc));
    QvCleanup();
    return status;
  }
  return usageError("", "unknown command '" + name + "'");
}
