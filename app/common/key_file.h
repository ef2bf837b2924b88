// The settings file's text format: groups in brackets, "key=value" lines, '#' and ';' comments.
// Pure functions; changing a value keeps every other line as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key);
std::string withKeyFileValue(std::string_view text, std::string_view group, std::string_view key,
                             std::string_view value);

}  // namespace qv
