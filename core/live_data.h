// The live-data text the station publishes, and whether its reading is recent enough.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/monitor_state.h"

namespace zephra {

// Reads the seven values of a reading from the live-data file at path into state. Every one of
// the seven is overwritten; a missing file gives the defaults. No other field changes.
void ReadLiveData(const std::filesystem::path& path, WindState& state);

// The same rules applied to a text already in memory.
void ReadLiveDataText(std::string_view text, WindState& state);

// The reading time of date and time as local time, or -1 outside the signed 32-bit clock.
std::int64_t ReadingTime(const char* date, const char* time);

// now is seconds since 1970-01-01 00:00:00 UTC.
bool IsReadingFresh(const WindState& state, const MonitorSettings& settings, std::int64_t now);

}  // namespace zephra
