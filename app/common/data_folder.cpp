#include "data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "regular_file.h"

namespace qv {
namespace {

std::filesystem::path fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path dataFolder() {
  if (auto home = fromEnvironment("QUORVANE_HOME"); !home.empty()) return home;
  if (auto xdg = fromEnvironment("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute()) return xdg / "quorvane";
  if (auto home = fromEnvironment("HOME"); !home.empty()) return home / ".local" / "share" / "quorvane";
  return std::filesystem::current_path() / ".quorvane";
}

std::filesystem::path shippedDataFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "share" / "quorvane";
}

std::filesystem::path workingCopy(const std::string& fileName, std::string* error) {
  const auto folder = dataFolder();
  const auto copy = folder / fileName;
  std::error_code ec;
  if (std::filesystem::exists(copy, ec)) return copy;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot make " + folder.string() + ": " + ec.message();
    return {};
  }
  const auto shipped = shippedDataFolder() / fileName;
  if (!std::filesystem::exists(shipped, ec)) return copy;  // nothing to seed from: start empty
  // Copied whole or not at all, like every save: a copy cut short (a full disk) would otherwise
  // stay as the working copy, and the shipped one would never be copied again. Never over a file
  // that another process has made meanwhile: that one may already hold a change.
  const FileRead original = readRegularFile(shipped, kMaxDataFileBytes);
  std::string why = original.error;
  if (original.bytes && createFile(copy, *original.bytes, &why)) {
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    return copy;
  }
  if (error) *error = "cannot copy " + shipped.string() + " to " + copy.string() + ": " + why;
  return {};
}

std::filesystem::path dataFile(const std::string& fileName) {
  std::error_code ec;
  const auto own = dataFolder() / fileName;
  if (std::filesystem::exists(own, ec)) return own;
  return shippedDataFolder() / fileName;
}

}  // namespace qv
