/*
 * Checks what UpdateTrayIcon hands to the shell, and that its tip stays whole while another thread
 * rewrites the records. The fixture registers a frame window as the main window, and the platform
 * double keeps the tray calls that the tests read back through TrayCalls. One test walks a table
 * of actions; the other sets a writer thread against repeated updates.
 */
#include "tray/tray_icon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "core/status_display.h"
#include "platform_double.h"
#include "resources/resource_ids.h"
#include "tray/main_window.h"

namespace zephra {
namespace {

class TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.LoadFrame(res::kIdrMainFrame));
        SetMainWindow(&window_);
        test::ResetPlatformDouble();
    }
    // The registered pointer is to a member of the fixture, so it is cleared before that member is
    // destroyed.
    void TearDown() override { SetMainWindow(nullptr); }

    platform::CFrameWnd window_;
    MonitorRecords records_;
};

TEST_F(TrayIconTest, EachActionFillsItsRecord) {
    const struct {
        TrayAction action;
        int icon;
        DWORD shellAction;
        // Shell flag bits: 1 is the callback message, 2 the icon, 4 the tip. Adding sends 7, all
        // three; the other rows send 6, so their callback stays 0.
        UINT flags;
        UINT callback;
    } cases[] = {
        {TrayAction::Add, kStartupIcon, NIM_ADD, 7, WM_USER},
        {TrayAction::Modify, 115, NIM_MODIFY, 6, 0},
        {TrayAction::Modify, kBlankIcon, NIM_MODIFY, 6, 0},
        {TrayAction::Delete, 0, NIM_DELETE, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shellAction);
        test::ResetPlatformDouble();
        UpdateTrayIcon(records_, c.action, c.icon);
        const auto calls = test::TrayCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].action, c.shellAction);
        EXPECT_EQ(calls[0].window, &window_);
        EXPECT_EQ(calls[0].id, 131u);
        EXPECT_EQ(calls[0].flags, c.flags);
        EXPECT_EQ(calls[0].callbackMessage, c.callback);
        EXPECT_EQ(calls[0].iconResource, c.icon);
        EXPECT_EQ(calls[0].tip, "Obtaining data...");
    }
}

void SetReading(MonitorRecords& records, std::int32_t speed) {
    RecordsLock guard(records.lock);
    records.state.speed = speed;
    records.state.lastSpeed = speed;
    StoreReadingText(records.state.direction, "SW");
    StoreReadingText(records.state.time, "14:35");
}

// Under the thread sanitizer a tip read outside the records' lock shows as a race here.
TEST_F(TrayIconTest, TheTipIsBuiltFromTheStateUnderTheLock) {
    SetReading(records_, 12);
    const std::string twelve = BuildStatusText(records_.state);
    SetReading(records_, 30);
    const std::string thirty = BuildStatusText(records_.state);
    // If both texts were equal, the comparison at the end could not tell a mixed tip from a good
    // one.
    ASSERT_NE(twelve, thirty);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done.load(); ++i) {
            SetReading(records_, i % 2 == 0 ? 12 : 30);
        }
    });
    for (int i = 0; i < 200; ++i) {
        UpdateTrayIcon(records_, TrayAction::Modify, IconForSpeed(12));
    }
    done = true;
    // The writer uses locals by reference, so it must end before they do; done is set first, or
    // the join would wait forever.
    writer.join();
    for (const auto& call : test::TrayCalls()) {
        EXPECT_TRUE(call.tip == twelve || call.tip == thirty) << call.tip;
    }
}

}  // namespace
}  // namespace zephra
