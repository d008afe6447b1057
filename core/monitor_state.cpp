/*
 * Helpers that change the records without locking; callers sharing a record hold its lock.
 */
#include "core/monitor_state.h"

#include <algorithm>

namespace zephra {

void AssignDefaultSettings(MonitorSettings& settings) {
    settings.CheckOldData = 1;
    settings.FlashSpeed = 1;
    settings.PlaySound = 1;
    settings.FlashLimit = 20;
    settings.OldDataLimit = 15;
    settings.SoundLimit = 17;
    settings.SoundFileToPlay = "";
    settings.PreconfiguredSound = "Alarm";
}

void MoveReadingAside(WindState& state) {
    // A second call in a row stores -1 here, losing the last real speed.
    state.lastSpeed = state.speed;
    state.speed = -1;
}

void StoreReadingText(char (&buffer)[kReadingTextSize], std::string_view text) {
    const std::size_t n = std::min(text.size(), kReadingTextSize - 1);
    // copy_n rather than memcpy: an empty view may carry a null pointer.
    std::copy_n(text.data(), n, buffer);
    // Ends the text and wipes what a longer earlier one left.
    std::fill(buffer + n, buffer + kReadingTextSize, '\0');
}

}  // namespace zephra
