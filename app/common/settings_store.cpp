#include "settings_store.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "key_file.h"
#include "regular_file.h"

namespace qv {
namespace {

constexpr std::string_view kGroup = "Quorvane";

// The file's text when it is a regular file within the limit; anything else (a FIFO that would
// wait, a device, a huge file) reads as no settings, and is never replaced.
FileRead readSettingsFile(const std::filesystem::path& path) { return readRegularFile(path, kMaxSettingsBytes); }

std::optional<std::string> readFileText(const std::filesystem::path& path) { return readSettingsFile(path).bytes; }

}  // namespace

std::optional<std::int32_t> settingNumber(std::string_view text) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty() || value < INT32_MIN ||
      value > static_cast<long long>(UINT32_MAX))
    return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::filesystem::path SettingsStore::path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "quorvane" / "settings.ini";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "quorvane" / "settings.ini";
}

std::int32_t SettingsStore::readSetting(std::string_view name, std::int32_t fallback) {
  const auto text = readFileText(path());
  if (!text) return fallback;
  const auto value = keyFileValue(*text, kGroup, name);
  if (!value) return fallback;
  return settingNumber(*value).value_or(fallback);
}

bool SettingsStore::writeSetting(std::string_view name, std::int32_t value) {
  const auto file = path();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return false;
  const FileRead old = readSettingsFile(file);
  if (!old.bytes && !old.missing) return false;  // kept as it is: its other lines cannot be carried over
  return replaceFile(
      file, withKeyFileValue(old.bytes.value_or(""), kGroup, name, std::to_string(static_cast<std::uint32_t>(value))));
}

std::string SettingsStore::readText(std::string_view name, std::string_view fallback) {
  const auto text = readFileText(path());
  if (!text) return std::string(fallback);
  return keyFileValue(*text, kGroup, name).value_or(std::string(fallback));
}

}  // namespace qv
