// The stream command's module: the catalogue module's entry point, for `stream` alone.
#include <string_view>

#include "catalogue_commands.h"
#include "commands.h"

extern "C" __attribute__((visibility("default"))) int quorvaneCliCatalogueCommand(
    const char* name, const std::vector<std::string>& args) {
  using namespace qv::cli;
  const std::string_view command = name;
  if (command == "stream") return runStream(args);
  return usageError("", "unknown command '" + std::string(command) + "'");
}
