#include "terminal_text.h"

#include "common/utf8_text.h"

namespace qv::cli {

std::string terminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // "\\x" or "\\u00" and two hexadecimal digits.
  const auto escape = [&](const char* prefix, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const auto cp = nextCodePoint(text, i);
    if (!cp) {
      escape("\\x", static_cast<unsigned char>(text[i++]));
    } else if (*cp < 0x20 || *cp == 0x7F) {
      escape("\\x", static_cast<unsigned>(*cp));
    } else if (*cp >= 0x80 && *cp <= 0x9F) {
      escape("\\u00", static_cast<unsigned>(*cp));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::size_t textColumns(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count)
    if (!nextCodePoint(text, i)) ++i;
  return count;
}

std::string cutText(std::string_view text, std::size_t columns) {
  std::size_t count = 0, i = 0, keep = 0;
  while (i < text.size()) {
    if (!nextCodePoint(text, i)) ++i;  // a stray byte counts as one
    ++count;
    if (count == columns - 2 || columns < 2) keep = i;
  }
  if (count <= columns) return std::string(text);
  return std::string(text.substr(0, columns < 2 ? 0 : keep)) + "..";
}

}  // namespace qv::cli
