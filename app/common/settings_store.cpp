#include "settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "key_file.h"

namespace qv {
namespace {

constexpr std::string_view kGroup = "Quorvane";

std::optional<std::string> readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace

std::optional<std::int32_t> settingNumber(std::string_view text) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty() || value < INT32_MIN || value > static_cast<long long>(UINT32_MAX))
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
  const std::string old = readFileText(file).value_or("");
  return writeFileAtomically(file, withKeyFileValue(old, kGroup, name, std::to_string(static_cast<std::uint32_t>(value))));
}

std::string SettingsStore::readText(std::string_view name, std::string_view fallback) {
  const auto text = readFileText(path());
  if (!text) return std::string(fallback);
  return keyFileValue(*text, kGroup, name).value_or(std::string(fallback));
}

}  // namespace qv
