// One catalogue entry, and the format flags that the pages' script shares.
#pragma once

#include <cstdint>
#include <string>

namespace qv::catalogue {

inline constexpr std::uint32_t CHK_DTYPE_FLASH = 1;
inline constexpr std::uint32_t CHK_DTYPE_QT = 2;
inline constexpr std::uint32_t CHK_DTYPE_RM = 4;
inline constexpr std::uint32_t CHK_DTYPE_WM = 8;
inline constexpr std::uint32_t CHK_SELF = 16;
inline constexpr std::uint32_t kAllFormats = CHK_DTYPE_FLASH | CHK_DTYPE_QT | CHK_DTYPE_RM | CHK_DTYPE_WM;

struct Provider {
  std::string name;
  std::string host;           // DNS name or dotted address; empty when entered as an address
  std::uint32_t address = 0;  // network byte order; never stored in the file
  std::uint32_t formats = 0;  // formats offered
  std::uint32_t checks = 0;   // formats chosen, and CHK_SELF when selected for testing
  std::int32_t guid = 0;      // run-time identifier, given on insertion
  bool editable = false;      // the user's own provider
  bool derived = false;       // an extra address of a tested host; never saved
};

// The five fields the file keeps.
struct CatalogueEntry {
  std::string name;
  std::string host;
  std::uint32_t formats = 0;
  std::uint32_t checks = 0;
  bool editable = false;
};

}  // namespace qv::catalogue
