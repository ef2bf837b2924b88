#include "host_flags.h"

namespace qv::ui {

std::string hostStyleSheet(std::uint32_t flags) {
  std::string css;
  if (flags & kHostNoScrollBars) css += "html { overflow: hidden !important; }\n";
  if (flags & kHostDialog) {
    css += "html { -webkit-user-select: none; cursor: default; }\n"
           "input, textarea { -webkit-user-select: text; cursor: auto; }\n";
  }
  return css;
}

}  // namespace qv::ui
