// Playing a wave sound, asynchronously.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace zephra::platform {

// SND_RESOURCE: one of the program's built-in sounds, by name without regard to case;
// SND_FILENAME: a wave file by path. Returns at once; a new sound cuts off the one playing.
// When the sound cannot be found or read, the desktop's default alert sound plays instead
// (unless SND_NODEFAULT). Any thread.
BOOL PlayWaveSound(const std::string& sound, DWORD flags);

// Why the sound asked for last cannot be heard at all (no sound server runs, a sound library is
// missing), as the end of a sentence for the user; empty when it plays. Waits briefly for that
// sound to start. User-interface thread.
std::string WhySoundCannotPlay();

}  // namespace zephra::platform
