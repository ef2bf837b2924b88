// The process-wide table of short texts with 16-bit keys (0xC000 to 0xFFFF), safe from any thread.
//
// Adding a text that is already present returns its key and counts one more reference;
// removing drops one reference and frees the key with the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kTextTableMaxLength = 255;

// 0 when the text is empty, longer than 255 characters or the table is full.
std::uint16_t textTableAdd(std::string_view text);
std::optional<std::string> textTableGet(std::uint16_t key);
bool textTableRemove(std::uint16_t key);
// The text of a key handed over with a message, and the key removed: what a receiver does.
std::optional<std::string> textTableTake(std::uint16_t key);

}  // namespace qv
