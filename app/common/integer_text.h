// Integers read from text as the catalogue, the pages and the error texts write them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The leading decimal integer of a text (blanks, a sign, digits), or `fallback` when it has none.
// Saturates at the ends of the 32-bit range.
std::int32_t leadingInteger(std::string_view text, std::int32_t fallback);

}  // namespace qv
