#include "engine/probe_mode_setting.h"

#include "common/settings_store.h"

namespace qv::engine {

bool overlappedProbesSetting() { return SettingsStore::readSetting(kOverlapProbesSetting, 0) != 0; }

}  // namespace qv::engine
