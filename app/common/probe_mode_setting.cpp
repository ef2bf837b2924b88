#include "probe_mode_setting.h"

#include "settings_store.h"

namespace qv {

bool overlappedProbesSetting() { return SettingsStore::readSetting(kOverlapProbesSetting, 0) != 0; }

}  // namespace qv
