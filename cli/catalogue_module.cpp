#include "catalogue_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "commands.h"
#include "qvapi.h"

namespace qv::cli {
namespace {

// The module is built and installed beside the probe library. Its path is taken from where that
// library was loaded, not from the program's run path: a dlopen wrapped by a sanitizer's
// interceptor searches the run path of the sanitizer's library instead of the program's.
std::string modulePath(const char* file) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&QvInitialize), &info) != 0 && info.dli_fname && *info.dli_fname)
    return (std::filesystem::path(info.dli_fname).parent_path() / file).string();
  return file;
}

}  // namespace

int runCatalogueCommand(const std::string& name, const std::vector<std::string>& args) {
  // Kept loaded to the end: its objects live until the process exits.
  void* module = dlopen(modulePath(name == "stream" ? kStreamModule : kCatalogueModule).c_str(), RTLD_NOW | RTLD_LOCAL);
  using Entry = decltype(&quorvaneCliCatalogueCommand);
  const auto entry = module ? reinterpret_cast<Entry>(dlsym(module, "quorvaneCliCatalogueCommand")) : nullptr;
  if (!entry) {
    std::cerr << "quorvane-cli: cannot load the catalogue's commands: " << dlerror() << "\n";
    return kExitFailed;
  }
  return entry(name.c_str(), args);
}

}  // namespace qv::cli
