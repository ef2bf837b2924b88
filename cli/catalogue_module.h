// Runs a command of the catalogue's module (catalogue_commands.h), loading the module first.
#pragma once

#include <string>
#include <vector>

// The module's one entry point: runs the named command (providers, update or test) and returns
// its exit status.
extern "C" int quorvaneCliCatalogueCommand(const char* name, const std::vector<std::string>& args);

namespace qv::cli {

// The module's file, found beside the probe library that the program loaded.
inline constexpr const char* kCatalogueModule = "quorvane-cli-catalogue.so";
// The stream command's module: the same entry point, with the stream libraries.
inline constexpr const char* kStreamModule = "quorvane-cli-stream.so";

// The command's exit status; kExitFailed after saying why when the module cannot be loaded.
int runCatalogueCommand(const std::string& name, const std::vector<std::string>& args);

}  // namespace qv::cli
