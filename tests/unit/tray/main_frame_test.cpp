/*
 * Drives the tray frame with timer ticks, tray notifications and menu commands, and reads what it
 * did from the platform double's event log. The fixture loads a frame and then clears the log, so
 * a test sees only its own events. A poll request passes from the frame through a counting command
 * object to the application, whose worker thread does the work; tests that start a poll wait for
 * the worker's timer event before they go on. Menu choices and dialog keys come from answers
 * queued beforehand.
 */
#include "tray/main_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/build_config.h"
#include "app/monitor_app.h"
#include "core/alert_rules.h"
#include "core/status_display.h"
#include "dialog_double.h"
#include "platform/paths.h"
#include "platform_double.h"
#include "polling/poll_cycle.h"
#include "resources/resource_ids.h"
#include "tray/main_window.h"
#include "tray/tray_alert_outputs.h"

namespace zephra {
namespace {

using test::Events;
using test::UiEvents;
using Strings = std::vector<std::string>;

constexpr const char* kWindPage = "http://station.invalid:8470/WX/wind.htm";
// The end of a poll: the worker arms the poll timer for 120000 ms, two minutes. Waiting for this
// event means waiting for the whole poll.
constexpr const char* kPollArmed = "worker: set timer 0 120000";

CMonitorApp& App() {
    return *static_cast<CMonitorApp*>(platform::AfxGetApp());
}

// The application's commands, counted: the frame asks for a poll on the user-interface thread,
// so the count is final once the message that asked has been handled.
class CountedCommands final : public MonitorCommands {
  public:
    // Counts, then passes the request on, so a real poll still runs on the worker.
    void StartPoll() override {
        ++polls;
        App().StartPoll();
    }
    void ShutDownMonitor() override { App().ShutDownMonitor(); }

    int polls = 0;
};

class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetPlatformDouble();
        ASSERT_TRUE(App().OpenConnection());
        ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
        SetMainWindow(&frame_);
        // The second reset drops the events of opening the connection and loading the frame.
        test::ResetPlatformDouble();
    }

    // Sends what the shell sends to a tray icon's owner: the icon's id in wParam, the mouse
    // message in lParam.
    LRESULT TrayNotify(UINT mouseMessage) {
        return frame_.SendMessage(WM_USER, 131, static_cast<LPARAM>(mouseMessage));
    }

    // Declared before frame_, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    CountedCommands commands_;
    CMainFrame frame_{commands_, std::string(TheBuildConfig().dataServer)};
};

TEST_F(MainFrameTest, PollTimerTickStopsTheTimerThenStartsAPoll) {
    frame_.SetTimer(kPollTimerId, 120000);
    test::ResetPlatformDouble();
    // A layer with more than the poll may take: the poll asks for 8191 bytes and keeps those.
    test::AnswerHttpRequests(std::string(9000, 'x'));
    ASSERT_TRUE(test::FireTimer(frame_, kPollTimerId));
    ASSERT_TRUE(test::WaitForEvent(kPollArmed));
    test::AnswerHttpRequests(std::nullopt);
    // What the user-interface thread did: the timer goes, then WM_TIMER (275) with id 0 gets its
    // default handling.
    EXPECT_EQ(UiEvents(), (Strings{"kill timer 0", "default 275 0"}));
    const Strings events = Events();
    // The kill comes ahead of the worker's events too. Done after the start, it could take away
    // the timer that the poll sets at its end.
    EXPECT_EQ(events.front(), "kill timer 0");
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "worker: http request WX/livedata.txt flags 2686451712"),
              events.end());
    Strings reads;
    std::copy_if(events.begin(), events.end(), std::back_inserter(reads),
                 [](const std::string& event) { return event.starts_with("worker: http read "); });
    EXPECT_EQ(reads, Strings{"worker: http read 8191 gave 8191"});
    std::error_code error;
    // Given an error code, file_size does not throw for a missing file but returns a value that
    // cannot equal 8191.
    EXPECT_EQ(std::filesystem::file_size(platform::ScratchFilePath(), error), 8191u);
    std::filesystem::remove(platform::ScratchFilePath(), error);
}

TEST_F(MainFrameTest, OtherTimerIdsGetOnlyTheDefaultHandling) {
    for (const unsigned id : {1u, 3u, 131u}) {
        frame_.SetTimer(id, 1000);
        test::ResetPlatformDouble();
        ASSERT_TRUE(test::FireTimer(frame_, id));
        EXPECT_EQ(Events(), Strings{"default 275 " + std::to_string(id)});
        // Unlike the poll timer, these stay set after their tick.
        EXPECT_TRUE(test::TimerSet(frame_, id)) << id;
    }
}

TEST_F(MainFrameTest, FlashTimerTickAlternatesBlankAndSpeedIcons) {
    MonitorRecords& records = TheRecords();
    {
        RecordsLock guard(records.lock);
        records.state.speed = 25;
        // Makes the next tick show the blank icon, so the order of the two calls below is fixed.
        records.state.flashPhase = false;
    }
    TheAlertOutputs().StartFlashTimer();
    // One tick a second: the blank and the speed icon each show for a second.
    EXPECT_EQ(Events(), Strings{"set timer 2 1000"});
    ASSERT_TRUE(test::FireTimer(frame_, kFlashTimerId));
    ASSERT_TRUE(test::FireTimer(frame_, kFlashTimerId));
    const auto calls = test::TrayCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].iconResource, kBlankIcon);
    EXPECT_EQ(calls[1].iconResource, IconForSpeed(25));
    for (const auto& call : calls) {
        EXPECT_EQ(call.action, static_cast<DWORD>(NIM_MODIFY));
    }
    TheAlertOutputs().StopFlashTimer();
    EXPECT_FALSE(test::TimerSet(frame_, kFlashTimerId));
    RecordsLock guard(records.lock);
    // The records are shared by the tests of this process, so the speed of 25 must not stay
    // behind.
    records.state.speed = -1;
}

TEST_F(MainFrameTest, LeftDoubleClickOpensTheWindPage) {
    EXPECT_EQ(TrayNotify(WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(test::OpenedUrls(), Strings{kWindPage});
}

TEST(WindPageUrlTest, TheAddressOfThePageOnTheDataServer) {
    struct Case {
        const char* dataServer;
        const char* url;
    };
    // A plain IPv6 address gets square brackets, which a URL needs to tell its colons from the one
    // before a port. An address already in brackets, or a host with a port, goes in unchanged.
    for (const Case& c : {
             Case{"weather.example.org", "http://weather.example.org/WX/wind.htm"},
             Case{"127.0.0.1:8470", "http://127.0.0.1:8470/WX/wind.htm"},
             Case{"::1", "http://[::1]/WX/wind.htm"},
             Case{"fe80::1", "http://[fe80::1]/WX/wind.htm"},
             Case{"[::1]", "http://[::1]/WX/wind.htm"},
             Case{"[::1]:8470", "http://[::1]:8470/WX/wind.htm"},
         }) {
        EXPECT_EQ(WindPageUrl(c.dataServer), c.url) << c.dataServer;
    }
}

TEST_F(MainFrameTest, RightButtonUpTracksTheFiveItemMenuAtTheCursor) {
    test::SetCursorPosition(POINT{321, 123});
    EXPECT_EQ(TrayNotify(WM_RBUTTONUP), 0);
    // Foreground first and WM_NULL (0) posted afterwards: without these two steps around the
    // tracking, a tray icon's menu does not close properly when the user clicks elsewhere.
    EXPECT_EQ(UiEvents(), (Strings{"foreground", "track menu", "post 0 0"}));

    const auto menus = test::TrackedMenus();
    ASSERT_EQ(menus.size(), 1u);
    const test::TrackedMenu& menu = menus.front();
    EXPECT_EQ(menu.flags, static_cast<UINT>(TPM_RIGHTBUTTON));
    EXPECT_EQ(menu.x, 321);
    EXPECT_EQ(menu.y, 123);
    EXPECT_EQ(menu.owner, &frame_);
    const struct {
        bool separator;
        UINT_PTR id;
        const char* text;
    } expected[] = {
        {false, res::kIdAppAbout, "About Zephra"},
        {false, res::kIdOptions, "Options..."},
        {false, res::kIdViewWindPage, "View Velmar page"},
        {true, 0, ""},
        {false, res::kIdAppExit, "Exit"},
    };
    ASSERT_EQ(menu.items.size(), std::size(expected));
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((menu.items[i].flags & MF_SEPARATOR) != 0, expected[i].separator);
        EXPECT_EQ(menu.items[i].id, expected[i].id);
        EXPECT_EQ(menu.items[i].text, expected[i].text);
    }

    // Dismissed: only the WM_NULL arrives, and nothing takes it but the default handling.
    test::ResetPlatformDouble();
    test::Pump();
    EXPECT_EQ(Events(), Strings{"default 0 0"});
}

TEST_F(MainFrameTest, OtherMouseMessagesDoNothing) {
    const UINT rightButtonDoubleClick = 0x0206;
    const UINT messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                             rightButtonDoubleClick};
    for (const UINT message : messages) {
        EXPECT_EQ(TrayNotify(message), 0);
        // Runs posted messages, so a delayed reaction would show in the log as well.
        test::Pump();
        EXPECT_EQ(Events(), Strings{}) << message;
    }
}

TEST_F(MainFrameTest, ChosenWindPageItemOpensThePage) {
    test::ChooseFromNextMenu(res::kIdViewWindPage);
    TrayNotify(WM_RBUTTONUP);
    // The choice is posted, so it acts only once the menu call has returned.
    EXPECT_EQ(test::OpenedUrls(), Strings{});
    test::Pump();
    EXPECT_EQ(test::OpenedUrls(), Strings{kWindPage});
    EXPECT_TRUE(frame_.IsWindow());
}

bool Happened(const std::string& event) {
    const Strings events = Events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

TEST_F(MainFrameTest, OptionsConfirmedStartsAPollAtOnceAndCancelledStartsNothing) {
    test::ScriptNextDialog([](test::DialogDriver& d) { d.PressEnter(); });
    frame_.SendMessage(WM_COMMAND, res::kIdOptions);
    // The last number is the dialog's result: 1 for IDOK, 2 for IDCANCEL.
    EXPECT_TRUE(Happened("dialog 160 ended 1"));
    EXPECT_EQ(commands_.polls, 1);
    // The poll's own end arms the next one.
    ASSERT_TRUE(test::WaitForEvent(kPollArmed));
    EXPECT_TRUE(Happened("worker: http request WX/livedata.txt flags 2686451712"));

    // The wait above has let the poll end, so its worker events stay out of the second half.
    test::ResetPlatformDouble();
    test::ScriptNextDialog([](test::DialogDriver& d) {
        d.Type(res::kIdcFlashLimit, "33");
        d.PressEscape();
    });
    frame_.SendMessage(WM_COMMAND, res::kIdOptions);
    test::Pump();
    const Strings events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "dialog 160 ended 2");
    // Handled, so the frame has decided: it asked for no poll (a worker's request could still
    // be on its way, so their absence would prove nothing).
    EXPECT_EQ(commands_.polls, 1);
}

TEST_F(MainFrameTest, ChoosingAnOpenDialogAgainBringsItToTheFront) {
    // The script runs while the options dialog is open, so the command sent in it finds the dialog
    // still up, as a second menu choice would.
    test::ScriptNextDialog([&](test::DialogDriver& options) {
        frame_.SendMessage(WM_COMMAND, res::kIdOptions);
        EXPECT_TRUE(Happened("dialog 160 to the front"));
        // The about box may open over it, once.
        test::ScriptNextDialog([&](test::DialogDriver&) {
            frame_.SendMessage(WM_COMMAND, res::kIdAppAbout);
            EXPECT_TRUE(Happened("dialog 100 to the front"));
        });
        frame_.SendMessage(WM_COMMAND, res::kIdAppAbout);
        options.PressEscape();
    });
    frame_.SendMessage(WM_COMMAND, res::kIdOptions);
    Strings opened;
    for (const std::string& event : Events()) {
        if (event.rfind("dialog ", 0) == 0 && event.find(" open") != std::string::npos) {
            // "dialog 160" and "dialog 100" have ten characters each, so the cut leaves just the
            // name. One entry for each shows that no second copy was opened.
            opened.push_back(event.substr(0, 10));
        }
    }
    EXPECT_EQ(opened, (Strings{"dialog 160", "dialog 100"}));
}

TEST_F(MainFrameTest, TheAboutBoxClosesWithEnterAndWithEsc) {
    // Scripts are taken in order, one for each dialog: the first about box gets Enter, the second
    // Esc.
    test::ScriptNextDialog([](test::DialogDriver& d) { d.PressEnter(); });
    test::ScriptNextDialog([](test::DialogDriver& d) { d.PressEscape(); });
    frame_.SendMessage(WM_COMMAND, res::kIdAppAbout);
    frame_.SendMessage(WM_COMMAND, res::kIdAppAbout);
    EXPECT_TRUE(Happened("dialog 100 ended 1"));
    EXPECT_TRUE(Happened("dialog 100 ended 2"));
}

}  // namespace
}  // namespace zephra
