#include "tray/flash_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/status_display.h"

namespace zephra {
namespace {

class IconLog : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& /*tip*/) override { icons.push_back(iconId); }
    void StartFlashTimer() override { ++starts; }
    void StopFlashTimer() override { ++stops; }
    void PlayAlertSound(const std::string&, std::uint32_t) override {}

    std::vector<int> icons;
    int starts = 0;
    int stops = 0;
};

struct FlashGateTest : ::testing::Test {
    FlashGateTest() {
        records.settings.FlashSpeed = 1;
        records.settings.FlashLimit = 20;
        records.settings.PlaySound = 0;
    }
    void Poll(std::int32_t speed) {
        records.state.speed = speed;
        EvaluateAlerts(records, gate);
    }

    MonitorRecords records;
    IconLog log;
    FlashGate gate{log};
};

// A poll's worker stops the flash while a tick is already queued for the user-interface
// thread: that tick must not put the blank icon back, since no later tick would remove it.
TEST_F(FlashGateTest, TickThatArrivesAfterTheStopLeavesTheSpeedIconShowing) {
    Poll(25);
    gate.OnTick(records);
    ASSERT_EQ(log.icons.back(), kBlankIcon);
    gate.OnTick(records);
    gate.OnTick(records);  // blank again: the poll below ends the flash in its off phase
    ASSERT_EQ(log.icons.back(), kBlankIcon);

    Poll(10);
    ASSERT_EQ(log.stops, 1);
    const std::size_t shown = log.icons.size();
    gate.OnTick(records);
    EXPECT_EQ(log.icons.size(), shown);
    EXPECT_EQ(log.icons.back(), IconForSpeed(10));
    EXPECT_FALSE(records.state.flashPhase);
}

// Every start opens the gate again, the options dialog's as well as a poll's.
TEST_F(FlashGateTest, TicksToggleAgainOnceTheFlashIsRestarted) {
    gate.OnTick(records);
    EXPECT_TRUE(log.icons.empty());

    Poll(25);
    Poll(10);
    records.state.speed = 30;
    ApplyFlashSetting(records, gate);
    gate.OnTick(records);
    gate.OnTick(records);
    EXPECT_EQ(log.starts, 2);
    EXPECT_EQ(std::vector<int>(log.icons.end() - 2, log.icons.end()),
              (std::vector<int>{kBlankIcon, IconForSpeed(30)}));
}

}  // namespace
}  // namespace zephra
