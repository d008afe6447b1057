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
        StoreReadingText(records_.state.direction, "W");
        records_.state.gust = 30;
        records_.state.peakGust = 0;
    }

    // A poll that read this speed; the flash may already be running.
    void Poll(std::int32_t speed) {
        records_.state.speed = speed;
        EvaluateAlerts(records_, outputs_);
    }

    void Flashing(bool byPoll, bool blankShowing) {
        records_.state.flashing = byPoll;
        records_.state.flashPhase = blankShowing;
    }

    MonitorRecords records_;
    RecordingOutputs outputs_;
    WindState& state_ = records_.state;
    MonitorSettings& settings_ = records_.settings;
};

TEST_F(AlertRules, TwoPollsAt21WithTheDefaults) {
    Poll(21);
    EXPECT_EQ(outputs_.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 133 \"W at 21, Gust 30\""}));
    EXPECT_TRUE(state_.flashing);
    // No restart of the running flash, but the sound plays again.
    Poll(21);
    EXPECT_EQ(outputs_.Take(), (Log{"sound Alarm 0x40005", "icon 133 \"W at 21, Gust 30\""}));
    EXPECT_TRUE(state_.flashing);
}

TEST_F(AlertRules, NoReadingStopsARunningFlash) {
    Flashing(true, true);
    Poll(-1);
    EXPECT_EQ(outputs_.Take(), (Log{"stop timer", "icon 132 \"Obtaining data...\"",
                                    "icon 132 \"Obtaining data...\""}));
    EXPECT_FALSE(state_.flashing);
    EXPECT_FALSE(state_.flashPhase);
}

TEST_F(AlertRules, ComparisonsWithTheLimitsAreStrict) {
    // Equal to FlashLimit, above SoundLimit: no start, whether a flash runs or not.
    for (const bool flashing : {true, false}) {
        Flashing(flashing, false);
        Poll(20);
        EXPECT_EQ(outputs_.Take(), (Log{"stop timer", "icon 130 \"W at 20, Gust 30\"",
                                        "sound Alarm 0x40005", "icon 130 \"W at 20, Gust 30\""}))
            << "flashing before: " << flashing;
        EXPECT_FALSE(state_.flashing);
    }
    Poll(17);  // equal to SoundLimit
    EXPECT_EQ(outputs_.Take(), (Log{"stop timer", "icon 126 \"W at 17, Gust 30\"",
                                    "icon 126 \"W at 17, Gust 30\""}));
}

TEST_F(AlertRules, DecidesBeforeTheCapAndTheOptionsDialogSeesTheCap) {
    settings_.FlashLimit = 45;
    Poll(55);
    EXPECT_EQ(outputs_.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 153 \"W at 41, Gust 30\""}));
    EXPECT_EQ(state_.speed, 41);
    EXPECT_TRUE(state_.flashing);
    ApplyFlashSetting(records_, outputs_);  // nothing changed: 41 against 45
    EXPECT_EQ(outputs_.Take(), (Log{"stop timer", "icon 153 \"W at 41, Gust 30\""}));
    EXPECT_FALSE(state_.flashing);
    EXPECT_FALSE(state_.flashPhase);
}

TEST_F(AlertRules, WithBothAlertsOffAPollOnlyCapsAndRedraws) {
    settings_.FlashSpeed = 0;
    settings_.PlaySound = 0;
    const struct {
        std::int32_t read;
        std::int32_t stored;
        int icon;
    } cases[] = {{55, 41, 153}, {41, 41, 153}, {40, 40, 152}, {INT32_MAX, 41, 153}};
    for (const auto& c : cases) {
        Flashing(true, true);  // a running flash is left alone above the limit
        Poll(c.read);
        EXPECT_EQ(state_.speed, c.stored);
        const Log log = outputs_.Take();
        ASSERT_EQ(log.size(), 1u) << c.read;
        EXPECT_EQ(log[0].substr(0, 8), "icon " + std::to_string(c.icon)) << c.read;
        EXPECT_TRUE(state_.flashing);
        EXPECT_TRUE(state_.flashPhase);
    }
}

TEST_F(AlertRules, APollDuringTheBlankPhaseShowsTheSpeedAtOnce) {
    Flashing(true, true);
    Poll(25);
    EXPECT_EQ(outputs_.Take(), (Log{"sound Alarm 0x40005", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state_.flashPhase);
    ToggleFlash(records_, outputs_);
    EXPECT_EQ(outputs_.Take(), (Log{"icon 137 \"W at 25, Gust 30\""}));
    EXPECT_FALSE(state_.flashPhase);
    ToggleFlash(records_, outputs_);
    EXPECT_EQ(outputs_.Take(), (Log{"icon 157 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state_.flashPhase);
}

TEST_F(AlertRules, EveryTypeOfSoundButZeroPlaysTheWaveFile) {
    settings_.SoundFileToPlay = "/home/me/gale.wav";
    settings_.PreconfiguredSound = "Horn";
    const struct {
        std::int32_t type;
        const char* sound;
    } cases[] = {{0, "sound Horn 0x40005"},
                 {1, "sound /home/me/gale.wav 0x20001"},
                 {2, "sound /home/me/gale.wav 0x20001"},
                 {-1, "sound /home/me/gale.wav 0x20001"}};
    for (const auto& c : cases) {
        settings_.TypeOfSound = c.type;
        Poll(18);  // at or below FlashLimit: the stop and its redraw come first
        const Log log = outputs_.Take();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[2], c.sound);
    }
}

TEST_F(AlertRules, TheOptionsDialogStartsTheTimerButLeavesFlashingToThePoll) {
    state_.speed = 25;
    ApplyFlashSetting(records_, outputs_);
    EXPECT_EQ(outputs_.Take(), (Log{"start timer"}));
    EXPECT_FALSE(state_.flashing);
    // The next poll above the limit starts the timer once more and marks the flash as its own.
    Poll(25);
    EXPECT_EQ(outputs_.Take(),
              (Log{"start timer", "sound Alarm 0x40005", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_TRUE(state_.flashing);
    // Confirming again restarts the running timer; switching the flash off stops it.
    ApplyFlashSetting(records_, outputs_);
    EXPECT_EQ(outputs_.Take(), (Log{"start timer"}));
    settings_.FlashSpeed = 0;
    Flashing(true, true);
    ApplyFlashSetting(records_, outputs_);
    EXPECT_EQ(outputs_.Take(), (Log{"stop timer", "icon 137 \"W at 25, Gust 30\""}));
    EXPECT_FALSE(state_.flashing);
    EXPECT_FALSE(state_.flashPhase);
}

}  // namespace
}  // namespace zephra
