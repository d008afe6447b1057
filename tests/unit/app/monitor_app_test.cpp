/*
 * Runs the application's startup and shutdown against a platform double that logs window, tray,
 * HTTP and timer calls as text, then compares that log with the expected order. The tests share
 * one application object and one double, so those that call InitInstance reset the double first,
 * and those that get a window discard it at the end. Polling runs on a thread of its own, whose
 * events carry the prefix "worker:"; UiEvents leaves these out, so the main thread's order can be
 * compared exactly.
 */
#include "app/monitor_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/monitor_state.h"
#include "platform_double.h"
#include "resources/resource_ids.h"
#include "tray/main_window.h"

namespace zephra {
namespace {

using test::Events;
using test::UiEvents;
using Strings = std::vector<std::string>;

constexpr const char* kCreated = "create Zephra style 13565952";  // WS_OVERLAPPEDWINDOW
constexpr const char* kAdded = "tray add 131 icon 131 \"Obtaining data...\"";

CMonitorApp& App() {
    // The cast is unchecked: the current application must be a CMonitorApp, made before the tests
    // run.
    return *static_cast<CMonitorApp*>(platform::AfxGetApp());
}

// The class library owns the main window once created and deletes it after the loop.
void DiscardMainWindow() {
    platform::CWnd* frame = App().m_pMainWnd;
    // Cleared before the delete, so the application never points to a frame that is being
    // destroyed.
    App().m_pMainWnd = nullptr;
    delete frame;
}

std::ptrdiff_t IndexOf(const Strings& events, const std::string& event) {
    const auto at = std::find(events.begin(), events.end(), event);
    // The -1 for a missing event sorts before every real position, which matters to callers that
    // compare positions.
    return at == events.end() ? -1 : at - events.begin();
}

// The registry double is empty, so construction leaves every default in place.
TEST(MonitorApp, ConstructionWithNothingStoredKeepsTheDefaults) {
    MonitorRecords& records = TheRecords();
    // Held to the end of the test, since s refers into the shared records rather than to a copy.
    RecordsLock guard(records.lock);
    const MonitorSettings& s = records.settings;
    EXPECT_EQ(s.CheckOldData, 1);
    EXPECT_EQ(s.FlashSpeed, 1);
    EXPECT_EQ(s.PlaySound, 1);
    EXPECT_EQ(s.FlashLimit, 20);
    EXPECT_EQ(s.OldDataLimit, 15);
    EXPECT_EQ(s.SoundLimit, 17);
    EXPECT_EQ(s.SoundFileToPlay, "");
    EXPECT_EQ(s.PreconfiguredSound, "Alarm");
    EXPECT_EQ(s.TypeOfSound, 0);
    EXPECT_FALSE(records.state.flashing);
    EXPECT_EQ(App().m_pszAppName, "Zephra");
}

TEST(MonitorApp, ASecondCopyLeavesTheFirstAloneAndEndsAtOnce) {
    test::ResetPlatformDouble();
    test::SetOtherCopyRunning(true);
    EXPECT_FALSE(App().InitInstance());
    // No window, no icon, no connection, no poll: nothing the first copy would see.
    EXPECT_EQ(Events(), Strings{"another copy holds the claim"});
    EXPECT_EQ(App().m_pMainWnd, nullptr);
}

TEST(MonitorApp, WithoutAConnectionTheBoxShowsOverTheStartupIconThenTheIconGoes) {
    test::ResetPlatformDouble();
    test::RefuseHttpConnections(true);
    EXPECT_FALSE(App().InitInstance());
    EXPECT_EQ(Events(), (Strings{kCreated, kAdded, "http connect station.invalid:8470 refused",
                                 "message box Zephra: Could not connect to server.",
                                 "tray delete 131 icon 131 \"Obtaining data...\""}));
    ASSERT_NE(App().m_pMainWnd, nullptr);
    EXPECT_FALSE(test::ShownOnScreen(*App().m_pMainWnd));
    // InitInstance returned false, so no message loop will destroy the window. The events were
    // compared earlier, which keeps this call out of the expected list.
    App().m_pMainWnd->DestroyWindow();
    DiscardMainWindow();
}

TEST(MonitorApp, StartsUpHiddenAndExitFromTheTrayMenuShutsDownInOrder) {
    test::ResetPlatformDouble();
    ASSERT_TRUE(App().InitInstance());
    platform::CWnd* frame = App().m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(MainWindow(), frame);
    // The first poll runs on its own thread and ends by arming PollTimer.
    ASSERT_TRUE(test::WaitForEvent("worker: set timer 0 120000"));
    EXPECT_EQ(UiEvents(), (Strings{kCreated, kAdded, "http connect station.invalid:8470", "show 0",
                                   "update window"}));
    EXPECT_GE(IndexOf(Events(), "worker: http request WX/livedata.txt flags 2686451712"), 0);
    const auto added = test::TrayCalls().front();
    EXPECT_EQ(added.window, frame);
    EXPECT_EQ(added.flags, 7u);
    EXPECT_EQ(added.callbackMessage, WM_USER);
    EXPECT_FALSE(test::ShownOnScreen(*frame));

    // Drops the startup events so that the log holds the shutdown alone. The wait for the timer
    // comes first, or the first poll's late events could land in the new log.
    test::ResetPlatformDouble();
    // Set before the message is sent, because SendMessage returns only after the click, and the
    // menu it opens, has been handled.
    test::ChooseFromNextMenu(res::kIdAppExit);
    // The message the icon was added with, carrying the icon's id 131 and the mouse event, as the
    // shell would send it.
    frame->SendMessage(WM_USER, 131, WM_RBUTTONUP);
    test::Pump();
    const Strings events = Events();
    const auto deleted = IndexOf(events, "tray delete 131 icon 0 \"Obtaining data...\"");
    const auto connectionClosed = IndexOf(events, "http close connection");
    const auto sessionClosed = IndexOf(events, "http close session");
    const auto destroyed = IndexOf(events, "destroy Zephra");
    // This check carries the chain below: with deleted at 0 or more, any later event that is
    // missing gives -1 and fails its comparison.
    EXPECT_GE(deleted, 0);
    EXPECT_LT(deleted, connectionClosed);
    EXPECT_LT(connectionClosed, sessionClosed);
    EXPECT_LT(sessionClosed, destroyed);
    EXPECT_EQ(events.back(), "message loop ends");
    EXPECT_FALSE(frame->IsWindow());
    // Equal only if the full log has no worker event.
    EXPECT_EQ(UiEvents(), events) << "a poll ran after the exit";
    DiscardMainWindow();
}

}  // namespace
}  // namespace zephra
