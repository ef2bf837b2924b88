#include "catalogue_commands.h"

#include <string_view>

#include "commands.h"

extern "C" __attribute__((visibility("default"))) int quorvaneCliCatalogueCommand(
    const char* name, const std::vector<std::string>& args) {
  using namespace qv::cli;
  const std::string_view command = name;
  if (command == "providers") return runProviders(args);
  if (command == "update") return runUpdate(args);
  if (command == "test") return runTest(args);
  return usageError("", "unknown command '" + std::string(command) + "'");
}
