// The program's settings: the file settings.ini in $XDG_CONFIG_HOME/quorvane (else
// ~/.config/quorvane), group [Quorvane]. Numbers are 32-bit; a value that is missing, not a
// number or does not fit in 32 bits reads as the caller's default. No secret is ever kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A settings file is a few short lines; a larger one is not read.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

class SettingsStore {
 public:
  static std::filesystem::path path();

  // Only a regular file of at most kMaxSettingsBytes is read (through its links); anything else
  // reads as missing, without waiting on it.
  static std::int32_t readSetting(std::string_view name, std::int32_t fallback);
  // Creates the file and its folder when missing; keeps the file's other lines. Replaces the
  // file whole (a link stays a link); false, and nothing written, when the file is there but
  // cannot be read.
  static bool writeSetting(std::string_view name, std::int32_t value);
  static std::string readText(std::string_view name, std::string_view fallback = {});
};

// The number a settings value holds, as readSetting reads it: decimal, from -2147483648 to
// 4294967295 (stored unsigned, read back as the same 32 bits); empty otherwise.
std::optional<std::int32_t> settingNumber(std::string_view text);

}  // namespace qv
