// Whole sets of the nine settings, as the test and its helper program save them.
#pragma once

#include <string>

#include "core/monitor_state.h"

namespace zephra::testing {

// A whole set of the nine settings that differs in every value from the defaults and from
// every other seed's set.
inline MonitorSettings SettingsForSeed(int seed) {
    MonitorSettings settings;
    settings.PlaySound = seed % 2;
    settings.CheckOldData = (seed + 1) % 2;
    settings.FlashSpeed = seed % 2;
    settings.FlashLimit = 100 + seed;
    settings.OldDataLimit = 200 + seed;
    settings.SoundLimit = 300 + seed;
    settings.TypeOfSound = 400 + seed;
    settings.SoundFileToPlay = "/sounds/" + std::string(static_cast<std::size_t>(seed) * 20, 'x');
    settings.PreconfiguredSound = "Sound " + std::to_string(seed);
    return settings;
}

inline bool SameSettings(const MonitorSettings& a, const MonitorSettings& b) {
    return a.CheckOldData == b.CheckOldData && a.FlashSpeed == b.FlashSpeed &&
           a.PlaySound == b.PlaySound && a.FlashLimit == b.FlashLimit &&
           a.OldDataLimit == b.OldDataLimit && a.SoundLimit == b.SoundLimit &&
           a.TypeOfSound == b.TypeOfSound && a.SoundFileToPlay == b.SoundFileToPlay &&
           a.PreconfiguredSound == b.PreconfiguredSound;
}

}  // namespace zephra::testing
