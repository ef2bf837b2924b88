#include "catalogue_module.h"

#include <dlfcn.h>

#include <iostream>

#include "commands.h"

namespace qv::cli {

int runCatalogueCommand(const std::string& name, const std::vector<std::string>& args) {
  // Kept loaded to the end: its objects live until the process exits.
  void* module = dlopen(kCatalogueModule, RTLD_NOW | RTLD_LOCAL);
  using Entry = decltype(&quorvaneCliCatalogueCommand);
  const auto entry = module ? reinterpret_cast<Entry>(dlsym(module, "quorvaneCliCatalogueCommand")) : nullptr;
  if (!entry) {
    std::cerr << "quorvane-cli: cannot load the catalogue's commands: " << dlerror() << "\n";
    return kExitFailed;
  }
  return entry(name.c_str(), args);
}

}  // namespace qv::cli
