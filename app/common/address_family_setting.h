// Which address families a test run resolves names to: the setting addressFamily in
// settings.ini ("any", the default, "4" or "6"), or a front end's own choice (-4 / -6).
#pragma once

#include <optional>
#include <string_view>

#include "qv/platform/probe_mode.h"

namespace qv {

inline constexpr const char* kAddressFamilySetting = "addressFamily";

// "any", "4", "6" (blanks around ignored); empty for anything else.
std::optional<ResolveFamilies> parseAddressFamily(std::string_view text);
// The setting; a missing or unreadable value is "any".
ResolveFamilies addressFamilySetting();

}  // namespace qv
