// Wave sounds through the system: the built-in ones are the exe's own WAVE resources, whose
// names the resource lookup compares without regard to case.
#include "platform/sound.h"
#include "platform/win32/system_function.h"

// After <windows.h>, which it needs.
#include <mmsystem.h>

namespace zephra::platform {

BOOL PlayWaveSound(const std::string& sound, DWORD flags) {
    using PlaySoundFunction = decltype(&::PlaySoundA);
    // winmm at the first sound, not at the start: an applet that never sounds never maps it.
    static const PlaySoundFunction play =
        win32::SystemFunction<PlaySoundFunction>("winmm.dll", "PlaySoundA");
    return play != nullptr ? play(sound.c_str(), nullptr, flags) : FALSE;
}

// Without a device the system plays nothing and says nothing, as the program expects there.
std::string WhySoundCannotPlay() {
    return {};
}

}  // namespace zephra::platform
