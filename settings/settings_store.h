// Keeps the nine user settings from one run to the next, as values of one key of the
// current user. Each call opens the key, does its work and closes it again.
#pragma once

#include <cstddef>
#include <string>

#include "core/monitor_state.h"

namespace zephra {

inline constexpr char kSettingsKey[] = "Software\\Tollaby Software\\Zephra";

// Each text passes through a buffer of this size, zero byte included.
inline constexpr std::size_t kSettingTextBufferSize = kMaxSettingText + 1;

// Every setting whose stored value can be read takes it, as it is stored. A missing value, one of
// another type, or a text longer than the buffer leaves its setting as it was. Nothing is reported.
void LoadSettings(MonitorRecords& records);

// What a save came to: saved, or the reason it was not, in the system's words.
struct SaveOutcome {
    bool saved = true;
    std::string reason;
};

// Writes all nine settings; a text longer than 259 characters is cut to its first 259. A failed
// save leaves the stored values as they were (on Linux the file is replaced whole or not at all)
// and says why; the settings in memory are not touched either way.
SaveOutcome SaveSettings(MonitorRecords& records);

}  // namespace zephra
