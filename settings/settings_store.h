// Keeps the nine user settings from one run to the next, as values of one key of the
// current user. Each call opens the key, does its work and closes it again.
#pragma once

#include <cstddef>

#include "core/monitor_state.h"

namespace zephra {

inline constexpr char kSettingsKey[] = "Software\\Tollaby Software\\Zephra";

// Each text passes through a buffer of this size, zero byte included.
inline constexpr std::size_t kSettingTextBufferSize = kMaxSettingText + 1;

// Every setting whose stored value can be read takes it, as it is stored. A missing value, one of
// another type, or a text longer than the buffer leaves its setting as it was. Nothing is reported.
void LoadSettings(MonitorRecords& records);

// Writes all nine settings; a text longer than 259 characters is cut to its first 259. A failed
// write leaves the stored values as they were and is not reported.
void SaveSettings(MonitorRecords& records);

}  // namespace zephra
