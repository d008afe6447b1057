// Wave sounds through the system: the built-in ones are the exe's own WAVE resources, whose
// names the resource lookup compares without regard to case.
#include "platform/sound.h"

namespace zephra::platform {

BOOL PlayWaveSound(const std::string& sound, DWORD flags) {
    return ::PlaySoundA(sound.c_str(), nullptr, flags);
}

// Without a device the system plays nothing and says nothing, as the program expects there.
std::string WhySoundCannotPlay() {
    return {};
}

}  // namespace zephra::platform
