// What the tray shows for a state: the icon and the tooltip.
#pragma once

#include <cstdint>
#include <string>

#include "core/monitor_state.h"

namespace zephra {

inline constexpr int kStartupIcon = 131;    // the windsurfer
inline constexpr int kNoReadingIcon = 132;  // the question mark
inline constexpr int kBlankIcon = 157;      // the off half of a flash

// The tooltip holds 64 bytes with the zero.
inline constexpr std::size_t kMaxStatusText = 63;

int IconForSpeed(std::int32_t speed);

// The one-line summary that the tray tooltip carries, at most 63 characters.
std::string BuildStatusText(const WindState& state);

}  // namespace zephra
