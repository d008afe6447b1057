// The set that the store test saves and reg-query-check expects reg.exe to list: a negative
// number, a Windows path and an empty text, the rest from a seed's set.
#pragma once

#include "tests/integration/settings/settings_sets.h"

namespace zephra::testing {

inline MonitorSettings ListedSettings() {
    MonitorSettings settings = SettingsForSeed(1);
    settings.FlashLimit = -7;
    settings.OldDataLimit = 10000;
    settings.SoundFileToPlay = "C:\\My Sounds\\gale.wav";
    settings.PreconfiguredSound = "";
    return settings;
}

}  // namespace zephra::testing
