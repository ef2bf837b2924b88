#include "overlap_option.h"

#include "common/probe_mode_setting.h"

namespace qv::cli {

bool overlapChosen(const ParsedArguments& parsed) { return parsed.has(kOverlapFlag) || overlappedProbesSetting(); }

}  // namespace qv::cli
