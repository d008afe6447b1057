#include "core/alert_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/status_display.h"

namespace zephra {
namespace {

// Records every output in order. A tray update notes the tooltip the rules handed it, so the
// log also shows the state each output saw.
class RecordingOutputs : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& tip) override {
        log.push_back("icon " + std::to_string(iconId) + " \"" + std::string(tip.View()) + "\"");
    }
    void StartFlashTimer() override { log.push_back("start timer"); }
    void StopFlashTimer() override { log.push_back("stop timer"); }
    void PlayAlertSound(const std::string& soundNameOrPath, std::uint32_t flags) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%#x", flags);
        log.push_back("sound " + soundNameOrPath + " " + hex);
    }

    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class AlertRules : public ::testing::Test {
  protected:
    AlertRules() {
        StoreReadingText(records.state.direction, "W");
        records.state.gust = 30;
        records.state.peakGust = 0;
    }

    // A poll that read this speed; the flash may already be running.
    void Poll(std::int32_t speed) {
        records.state.speed = speed;
        EvaluateAlerts(records, outputs);
    }

    void Flashing(bool byPoll, bool blankShowing) {
        records.state.flashing = byPoll;
        records.state.flashPhase = blankShowing;
    }

    MonitorRecords records;
    RecordingOutputs outputs;
    WindState& state = records.state;
    MonitorSettings& settings = records.settings;
};

TEST_F(AlertRules, TwoPollsAt21WithTheDefaults) {
    Poll(21);
    EXPECT_EQ(outputs.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 133 \"W at 21, Gust 30\""}));
    EXPECT_TRUE(state.flashing);
    // No restart of the running flash, but the sound plays again.
    Poll(21);
    EXPECT_EQ(outputs.Take(), (Log{"sound Alarm 0x40005", "icon 133 \"W at 21, Gust 30\""}));
    EXPECT_TRUE(state.flashing);
}

TEST_F(AlertRules, NoReadingStopsARunningFlash) {
    Flashing(true, true);
    Poll(-1);
    EXPECT_EQ(outputs.Take(), (Log{"stop timer", "icon 132 \"Obtaining data...\"",
                                   "icon 132 \"Obtaining data...\""}));
    EXPECT_FALSE(state.flashing);
    EXPECT_FALSE(state.flashPhase);
}

TEST_F(AlertRules, ComparisonsWithTheLimitsAreStrict) {
    Flashing(true, false);
    Poll(20);  // equal to FlashLimit, above SoundLimit
    EXPECT_EQ(outputs.Take(), (Log{"stop timer", "icon 130 \"W at 20, Gust 30\"",
                                   "sound Alarm 0x40005", "icon 130 \"W at 20, Gust 30\""}));
    EXPECT_FALSE(state.flashing);
    Poll(17);  // equal to SoundLimit
    EXPECT_EQ(outputs.Take(), (Log{"stop timer", "icon 126 \"W at 17, Gust 30\"",
                                   "icon 126 \"W at 17, Gust 30\""}));
}

TEST_F(AlertRules, DecidesBeforeTheCapAndTheOptionsDialogSeesTheCap) {
    settings.FlashLimit = 45;
    Poll(55);
    EXPECT_EQ(outputs.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 153 \"W at 41, Gust 30\""}));
    EXPECT_EQ(state.speed, 41);
    EXPECT_TRUE(state.flashing);
    ApplyFlashSetting(records, outputs);  // nothing changed: 41 against 45
    EXPECT_EQ(outputs.Take(), (Log{"stop timer", "icon 153 \"W at 41, Gust 30\""}));
    EXPECT_FALSE(state.flashing);
    EXPECT_FALSE(state.flashPhase);
}

TEST_F(AlertRules, WithBothAlertsOffAPollOnlyCapsAndRedraws) {
    settings.FlashSpeed = 0;
    settings.PlaySound = 0;
    const struct {
        std::int32_t read;
        std::int32_t stored;
        int icon;
    } cases[] = {{55, 41, 153}, {41, 41, 153}, {40, 40, 152}, {INT32_MAX, 41, 153}};
    for (const auto& c : cases) {
        Flashing(true, true);  // a running flash is left alone above the limit
        Poll(c.read);
        EXPECT_EQ(state.speed, c.stored);
        const Log log = outputs.Take();
        ASSERT_EQ(log.size(), 1u) << c.read;
        EXPECT_EQ(log[0].substr(0, 8), "icon " + std::to_string(c.icon)) << c.read;
        EXPECT_TRUE(state.flashing);
        EXPECT_TRUE(state.flashPhase);
    }
}

TEST_F(AlertRules, APollDuringTheBlankPhaseShowsTheSpeedAtOnce) {
    Flashing(true, true);
    Poll(25);
    EXPECT_EQ(outputs.Take(), (Log{"sound Alarm 0x40005", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state.flashPhase);
    ToggleFlash(records, outputs);
    EXPECT_EQ(outputs.Take(), (Log{"icon 137 \"W at 25, Gust 30\""}));
    EXPECT_FALSE(state.flashPhase);
    ToggleFlash(records, outputs);
    EXPECT_EQ(outputs.Take(), (Log{"icon 157 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state.flashPhase);
}

TEST_F(AlertRules, EveryTypeOfSoundButZeroPlaysTheWaveFile) {
    settings.SoundFileToPlay = "/home/me/gale.wav";
    settings.PreconfiguredSound = "Horn";
    const struct {
        std::int32_t type;
        const char* sound;
    } cases[] = {{0, "sound Horn 0x40005"},
                 {1, "sound /home/me/gale.wav 0x20001"},
                 {2, "sound /home/me/gale.wav 0x20001"},
                 {-1, "sound /home/me/gale.wav 0x20001"}};
    for (const auto& c : cases) {
        settings.TypeOfSound = c.type;
        Poll(18);  // at or below FlashLimit: the stop and its redraw come first
        const Log log = outputs.Take();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[2], c.sound);
    }
}

TEST_F(AlertRules, TheOptionsDialogStartsTheTimerButLeavesFlashingToThePoll) {
    state.speed = 25;
    ApplyFlashSetting(records, outputs);
    EXPECT_EQ(outputs.Take(), (Log{"start timer"}));
    EXPECT_FALSE(state.flashing);
    // The next poll above the limit starts the timer once more and marks the flash as its own.
    Poll(25);
    EXPECT_EQ(outputs.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state.flashing);
    // Confirming again restarts the running timer; switching the flash off stops it.
    ApplyFlashSetting(records, outputs);
    EXPECT_EQ(outputs.Take(), (Log{"start timer"}));
    settings.FlashSpeed = 0;
    Flashing(true, true);
    ApplyFlashSetting(records, outputs);
    EXPECT_EQ(outputs.Take(), (Log{"stop timer", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_FALSE(state.flashing);
    EXPECT_FALSE(state.flashPhase);
}

}  // namespace
}  // namespace zephra
