// The tray icon against Wine's real taskbar: the icon's life and its return on a new taskbar.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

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
        ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
    }
    void TearDown() override { NotifyTrayIcon(NIM_DELETE, Data(0, "")); }

    NotifyIconData Data(int icon, const char* tip) {
        NotifyIconData data;
        data.window = &frame_;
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
        record.hWnd = platform::win32::HandleOf(&frame_);
        record.uID = kIconId;
        return ::Shell_NotifyIconA(action, &record) != FALSE;
    }
    bool ShellHoldsIcon() { return AskShell(NIM_MODIFY); }
    bool ShellDeletes() { return AskShell(NIM_DELETE); }

    platform::CWinApp app_;
    RecordingFrame frame_;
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
    frame_.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_TRUE(ShellHoldsIcon());

    // Once deleted by the program, a new taskbar brings nothing back.
    ASSERT_TRUE(NotifyTrayIcon(NIM_DELETE, Data(0, "")));
    frame_.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_FALSE(ShellHoldsIcon());
}

TEST_F(TrayTest, ChangesWhileNoTaskbarHoldsTheIconAreShownByTheNextOne) {
    ASSERT_TRUE(NotifyTrayIcon(NIM_ADD, Data(res::kIconStartup, "Zephra")));
    ASSERT_TRUE(ShellDeletes());
    // The shell refuses the change, the backend keeps it for the next taskbar.
    EXPECT_FALSE(NotifyTrayIcon(NIM_MODIFY, Data(res::kIconNoReading, "No reading")));
    frame_.SendMessage(platform::win32::TaskbarCreatedMessage());
    EXPECT_TRUE(ShellHoldsIcon());
}

}  // namespace
}  // namespace zephra::test

namespace zephra::test {
namespace {

// An icon's colour and mask, read back from the system, top row first.
struct IconPixels {
    int size = 0;
    std::vector<std::uint32_t> colour;
    std::vector<std::uint32_t> mask;
};

std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap, int size) {
    BITMAPINFO format{};
    format.bmiHeader = {sizeof format.bmiHeader, size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(size), pixels.data(), &format,
                                 DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, size);
    for (std::uint32_t& p : pixels) {
        p &= 0xFFFFFFu;
    }
    return pixels;
}

IconPixels ReadIcon(HICON icon) {
    IconPixels read;
    ICONINFO parts{};
    if (icon == nullptr || !::GetIconInfo(icon, &parts)) {
        return read;
    }
    BITMAP shape{};
    ::GetObjectA(parts.hbmColor, sizeof shape, &shape);
    read.size = shape.bmWidth;
    read.colour = BitmapPixels(parts.hbmColor, read.size);
    read.mask = BitmapPixels(parts.hbmMask, read.size);
    ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
    ::DestroyIcon(icon);
    return read;
}

// At 200 % the small icon is 32 pixels: each drawn pixel becomes a 2 by 2 block of exactly its
// colour, with no blend between neighbours. Other sizes are the system's scaling.
TEST(TrayImageTest, AtAWholeMultipleEveryPixelIsRepeated) {
    for (int group : {res::kSpeedIconGroups[7], res::kSpeedIconGroups[15], res::kIconStartup}) {
        SCOPED_TRACE(group);
        const IconPixels drawn = ReadIcon(platform::win32::LoadTrayImage(group, 16, 16));
        const IconPixels doubled = ReadIcon(platform::win32::LoadTrayImage(group, 32, 32));
        ASSERT_EQ(drawn.size, 16);
        ASSERT_EQ(doubled.size, 32);
        int differing = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const auto big = static_cast<std::size_t>(y * 32 + x);
                const auto small = static_cast<std::size_t>(y / 2 * 16 + x / 2);
                differing += doubled.colour[big] != drawn.colour[small] ||
                             doubled.mask[big] != drawn.mask[small];
            }
        }
        EXPECT_EQ(differing, 0);
        const std::set<std::uint32_t> colours(drawn.colour.begin(), drawn.colour.end());
        EXPECT_GE(colours.size(), 2u) << "nothing drawn";
    }
    EXPECT_EQ(ReadIcon(platform::win32::LoadTrayImage(res::kSpeedIconGroups[7], 24, 24)).size, 24);
    EXPECT_EQ(platform::win32::LoadTrayImage(0, 32, 32), nullptr);
}

}  // namespace
}  // namespace zephra::test
