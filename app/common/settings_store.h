// The program's settings: the file settings.ini in $XDG_CONFIG_HOME/quorvane (else
// ~/.config/quorvane), group [Quorvane]. Numbers are 32-bit; a value that is missing, not a
// number or does not fit in 32 bits reads as the caller's default. No secret is ever kept here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class SettingsStore {
 public:
  static std::filesystem::path path();

  static std::int32_t readSetting(std::string_view name, std::int32_t fallback);
  // Creates the file and its folder when missing; keeps the file's other lines.
  static bool writeSetting(std::string_view name, std::int32_t value);
  static std::string readText(std::string_view name, std::string_view fallback = {});
};

// The number a settings value holds, as readSetting reads it: decimal, from -2147483648 to
// 4294967295 (stored unsigned, read back as the same 32 bits); empty otherwise.
std::optional<std::int32_t> settingNumber(std::string_view text);

}  // namespace qv
