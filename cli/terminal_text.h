// Text from outside (names and hosts from data.xml, the error catalogue's texts) as it may be
// written to a terminal: a control character would start a new line or a terminal's control
// sequence, so each is written as an escape instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::cli {

// C0 controls (line feeds and tabs too) and DEL as \xHH, C1 controls (U+0080 to U+009F, such as
// the one-character control sequence introducer U+009B) as \u00HH, bytes that are not UTF-8 as
// \xHH; everything else as it is.
std::string terminalText(std::string_view text);

// The number of characters (code points; a stray byte counts as one).
std::size_t textColumns(std::string_view text);

// At most `columns` characters (code points, never part of one): the text, or its first
// columns - 2 characters followed by "..".
std::string cutText(std::string_view text, std::size_t columns);

}  // namespace qv::cli
