// The user's catalogue as the catalogue's commands load, lock and change it.
#include <iostream>

#include "catalogue/catalogue_file.h"
#include "catalogue_commands.h"
#include "common/data_folder.h"

namespace qv::cli {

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
