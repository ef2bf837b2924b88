// The commands of quorvane-cli that read or change the catalogue, and what they share. They are
// built into a module of their own (quorvane-cli-catalogue.so), loaded only when one of them runs,
// so that the probe commands start without the XML libraries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_lock.h"
#include "catalogue_module.h"

namespace qv::cli {

int runProviders(const std::vector<std::string>& args);
int runUpdate(const std::vector<std::string>& args);
int runTest(const std::vector<std::string>& args);
int runStream(const std::vector<std::string>& args);

struct WorkingCatalogue {
  std::filesystem::path path;
  std::unique_ptr<catalogue::CatalogueLock> lock;  // held while the command changes the file
};
// The user's catalogue (made from the shipped one on first use) loaded into the process's
// catalogue, as the program does at start-up; to change it, under the catalogue lock, which is
// held for as long as the result lives. Empty after saying why not: among others a file that
// is there but holds no catalogue, which no command may then replace.
std::optional<WorkingCatalogue> loadWorkingCatalogue(bool toChange = false);
// The catalogue lock for a change made later on, or null after saying why not.
std::unique_ptr<catalogue::CatalogueLock> lockWorkingCatalogue(const std::filesystem::path& path);
// Sets the bandwidth in the catalogue file as it is now, under the lock, so that changes made
// while a test ran stay; false after saying why not.
bool storeBandwidth(const std::filesystem::path& path, std::int32_t kbps);

}  // namespace qv::cli
