// The seven built-in sounds: stored as complete wave files under the type "WAVE".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text_scan.h"

namespace zephra::res {

struct BuiltInSound {
    std::string_view resourceName;  // capitals, as stored
    std::string_view listName;      // as the options list and the settings spell it
    std::uint32_t fileSize;         // bytes of the whole wave file, header included
    std::uint32_t sampleRate;
    std::uint16_t bitsPerSample;
};

inline constexpr std::string_view kWaveResourceType = "WAVE";

// A plain RIFF header: "RIFF", "WAVE", a 16-byte "fmt " chunk and the "data" chunk header.
inline constexpr std::uint32_t kWaveHeaderSize = 44;

inline constexpr std::array<BuiltInSound, 7> kBuiltInSounds = {{
    {"ALARM", "Alarm", 84756, 22050, 16},
    {"BLOWING", "Blowing", 46402, 22050, 8},
    {"BLOWING2", "Blowing2", 70096, 22050, 8},
    {"JOLLYGOOD", "JollyGood", 30288, 22050, 8},
    {"SQUISHY", "Squishy", 3494, 11025, 8},
    {"STOMP", "Stomp", 24120, 11025, 16},
    {"WOOWOOWOO", "WooWooWoo", 20446, 22050, 8},
}};

// The order in which the options dialog adds the names to its (sorted) list.
inline constexpr std::array<std::string_view, 7> kSoundListStoredOrder = {
    "Stomp", "Squishy", "JollyGood", "Alarm", "Blowing", "Blowing2", "WooWooWoo"};

// The built-in sound of that name, or nullptr when there is none. Resource names are matched
// without regard to case, so "Alarm" finds "ALARM".
constexpr const BuiltInSound* FindBuiltInSound(std::string_view name) {
    for (const BuiltInSound& sound : kBuiltInSounds) {
        if (EqualIgnoringAsciiCase(sound.resourceName, name)) {
            return &sound;
        }
    }
    return nullptr;
}

}  // namespace zephra::res
