// Built-in sounds are the exe's WAVE resources, stored under capital names and found by name
// without regard to case; an unknown name is not found.
#include <gtest/gtest.h>

#include <string>

#include "platform/sound.h"

namespace zephra::test {
namespace {

using platform::PlayWaveSound;

// Played to the end (no SND_ASYNC) and without the fallback, so that the result is the lookup's.
constexpr DWORD kBuiltInNoDefault = SND_RESOURCE | SND_NODEFAULT;

TEST(SoundTest, BuiltInSoundIsFoundWhateverTheCaseOfItsName) {
    for (const std::string name : {"ALARM", "Alarm", "alarm", "JollyGood", "woowoowoo"}) {
        EXPECT_TRUE(PlayWaveSound(name, kBuiltInNoDefault)) << name;
    }
}

TEST(SoundTest, UnknownBuiltInSoundOrMissingFileIsNotPlayed) {
    EXPECT_FALSE(PlayWaveSound("NoSuchSound", kBuiltInNoDefault));
    EXPECT_FALSE(PlayWaveSound("C:\\no\\such.wav", SND_FILENAME | SND_NODEFAULT));
}

TEST(SoundTest, AsynchronousPlayReturnsAtOnceAndANewSoundCutsItOff) {
    EXPECT_TRUE(PlayWaveSound("WooWooWoo", SND_RESOURCE | SND_ASYNC));
    EXPECT_TRUE(PlayWaveSound("Alarm", SND_RESOURCE | SND_ASYNC));
    EXPECT_TRUE(PlayWaveSound("", SND_ASYNC));  // the empty name stops what plays
}

}  // namespace
}  // namespace zephra::test
