// How each dialog's page is shown: the host flags (the numbers are those the pages' dialogs
// have always used) and the user style sheet that carries them out in the engine.
#pragma once

#include <cstdint>
#include <string>

namespace qv::ui {

inline constexpr std::uint32_t kHostDialog = 0x1;  // no text selection outside fields
inline constexpr std::uint32_t kHostNoHelpMenu = 0x2;
inline constexpr std::uint32_t kHostNo3DBorder = 0x4;
inline constexpr std::uint32_t kHostNoScrollBars = 0x8;  // the page itself never scrolls
inline constexpr std::uint32_t kHostFlatScrollBars = 0x80;
inline constexpr std::uint32_t kHostThemed = 0x40000;

inline constexpr std::uint32_t kHostDefaults = kHostNo3DBorder | kHostNoScrollBars;
inline constexpr std::uint32_t kHostAdded = kHostDialog | kHostNoHelpMenu | kHostFlatScrollBars | kHostThemed;

std::string hostStyleSheet(std::uint32_t flags);

}  // namespace qv::ui
