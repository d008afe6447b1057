// The tray icon against Wine's real taskbar: the icon's life and its return on a new taskbar.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/afx.h"
#include "platform/tray.h"
#include "platform/win32/win32_backend.h"
#include "resources/resource_ids.h"
#include "tests/integration/platform/win32/win32_test_support.h"

namespace zephra::test {
namespace {

using platform::NotifyIconData;
using platform::NotifyTrayIcon;

constexpr UINT kIconId = 131;

class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PumpUntil([] { return ::FindWindowA("Shell_TrayWnd", nullptr) != nullptr; },
                              std::chrono::seconds(60)))
            << "no taskbar on this desktop";
        ASSERT_TRUE(frame.LoadFrame(res::kIdrMainFrame));
    }
    void TearDown() override { NotifyTrayIcon(NIM_DELETE, Data(0, "")); }

    NotifyIconData Data(int icon, const char* tip) {
        NotifyIconData data;
        data.window = &frame;
        data.id = kIconId;
        data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.callbackMessage = WM_USER;
        data.iconResource = icon;
        std::strncpy(data.tip, tip, sizeof data.tip - 1);
        return data;
    }

    // Asks the shell directly, past the backend: a Modify of an icon it does not hold fails.
    bool AskShell(DWORD action) {
        NOTIFYICONDATAA record{};
        record.cbSize = NOTIFYICONDATAA_V1_SIZE;
        record.hWnd = platform::win32::HandleOf(&frame);
        record.uID = kIconId;
        return ::Shell_NotifyIconA(action, &record) != FALSE;
    }
    bool ShellHoldsIcon() { return AskShell(NIM_MODIFY); }
    bool ShellDeletes() { return AskShell(NIM_DELETE); }

    platform::CWinApp app;
    RecordingFrame frame;
};

TEST_F(TrayTest, AddModifyDeleteReachTheShell) {
    EXPECT_TRUE(NotifyTrayIcon(NIM_ADD, Data(res::kIconStartup, "Zephra")));
    EXPECT_TRUE(ShellHoldsIcon());
    EXPECT_TRUE(NotifyTrayIcon(NIM_MODIFY, Data(res::kIconNoReading, "No reading")));
    // No image for an unknown group, but the icon and its tip stay.
    EXPECT_TRUE(NotifyTrayIcon(NIM_MODIFY, Data(9999, "still here")));
    EXPECT_TRUE(NotifyTrayIcon(NIM_MODIFY, Data(0, "and here")));
    EXPECT_TRUE(ShellHoldsIcon());
    EXPECT_TRUE(NotifyTrayIcon(NIM_DELETE, Data(0, "")));
    EXPECT_FALSE(ShellHoldsIcon());
}

TEST_F(TrayTest, ModifyOrDeleteAfterDeleteCreatesNothing) {
    ASSERT_TRUE(NotifyTrayIcon(NIM_ADD, Data(res::kIconStartup, "Zephra")));
    ASSERT_TRUE(NotifyTrayIcon(NIM_DELETE, Data(0, "")));
    EXPECT_FALSE(NotifyTrayIcon(NIM_MODIFY, Data(res::kIconNoReading, "late")));
    EXPECT_FALSE(NotifyTrayIcon(NIM_DELETE, Data(0, "")));
    EXPECT_FALSE(ShellDeletes());
}

TEST_F(TrayTest, ANewTaskbarGetsTheIconBackAsLastShown) {
    ASSERT_TRUE(NotifyTrayIcon(NIM_ADD, Data(res::kIconStartup, "Zephra")));
    ASSERT_TRUE(NotifyTrayIcon(NIM_MODIFY, Data(res::kIconNoReading, "No reading")));
    // What a taskbar that went away leaves: no icon, then its successor's broadcast.
    ASSERT_TRUE(ShellDeletes());
    frame.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_TRUE(ShellHoldsIcon());

    // Once deleted by the program, a new taskbar brings nothing back.
    ASSERT_TRUE(NotifyTrayIcon(NIM_DELETE, Data(0, "")));
    frame.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_FALSE(ShellHoldsIcon());
}

TEST_F(TrayTest, ChangesWhileNoTaskbarHoldsTheIconAreShownByTheNextOne) {
    ASSERT_TRUE(NotifyTrayIcon(NIM_ADD, Data(res::kIconStartup, "Zephra")));
    ASSERT_TRUE(ShellDeletes());
    // The shell refuses the change, the backend keeps it for the next taskbar.
    EXPECT_FALSE(NotifyTrayIcon(NIM_MODIFY, Data(res::kIconNoReading, "No reading")));
    frame.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_TRUE(ShellHoldsIcon());
}

}  // namespace
}  // namespace zephra::test
