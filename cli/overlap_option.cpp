#include "overlap_option.h"

#include "engine/probe_mode_setting.h"

namespace qv::cli {

bool overlapChosen(const ParsedArguments& parsed) {
  return parsed.has(kOverlapFlag) || engine::overlappedProbesSetting();
}

}  // namespace qv::cli
