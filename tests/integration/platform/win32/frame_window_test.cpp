// The frame window, its timers and the message loop on the real Win32 API.
#include <gtest/gtest.h>

#include <thread>

#include "platform/afx.h"
#include "platform/win32/win32_backend.h"
#include "resources/resource_ids.h"
#include "tests/integration/platform/win32/win32_test_support.h"

namespace zephra::test {
namespace {

using platform::CWinApp;
using platform::win32::HandleOf;

// Puts a real window through creation, messages, timers and shutdown, comparing what the wrapper
// answers with what the system reports for the same handle. The fixture's cases load the frame,
// act on it from this thread or a joined worker, and pump this thread's queue when the result
// arrives through it. The loop cases build a LoopApp before calling AfxWinMain, which is handed no
// application, and then read the flags its ExitInstance left behind.
class FrameWindowTest : public ::testing::Test {
  protected:
    CWinApp app_;  // no main window: nothing here ends a message loop
    // Declared after app_, so it is built with the application already there and destroyed before
    // it.
    RecordingFrame frame_;
};

TEST_F(FrameWindowTest, LoadFrameMakesAHiddenTopLevelWindowWithTheTitleAndMenuOf128) {
    ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
    HWND hwnd = HandleOf(&frame_);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(frame_.IsWindow());
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_EQ(::GetParent(hwnd), nullptr);
    EXPECT_EQ(::GetClassLongPtrA(hwnd, GCL_STYLE), 0u);
    EXPECT_EQ(::GetClassLongPtrA(hwnd, GCLP_HCURSOR), 0u);
    EXPECT_EQ(::GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND), 0u);
    EXPECT_EQ(::GetClassLongPtrA(hwnd, GCLP_HICON), 0u);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_STYLE));
    // The style holds several bits; comparing with the whole mask demands every one, where a
    // non-zero test would pass on one.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    char title[64] = {};
    ::GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, frame_.GetWindowText().c_str());
    EXPECT_FALSE(frame_.GetWindowText().empty());
    EXPECT_NE(::GetMenu(hwnd), nullptr);
    // WM_CREATE is sent during creation, so it is recorded without pumping.
    EXPECT_TRUE(frame_.Saw(WM_CREATE, 0));
}

TEST_F(FrameWindowTest, RefusedCreateLeavesNoWindow) {
    frame_.refuseCreate = true;
    EXPECT_FALSE(frame_.LoadFrame(res::kIdrMainFrame));
    EXPECT_FALSE(frame_.IsWindow());
    EXPECT_EQ(HandleOf(&frame_), nullptr);
    EXPECT_FALSE(frame_.PostMessage(WM_USER));
}

TEST_F(FrameWindowTest, PostedAndSentMessagesReachTheMapAndCloseDestroysTheWindow) {
    ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
    std::thread worker([this] { EXPECT_TRUE(frame_.PostMessage(WM_USER, 7)); });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return frame_.Saw(WM_USER, 7); }));
    // A send on the window's own thread calls its procedure directly, so the next check needs no
    // pump.
    frame_.SendMessage(WM_USER, 8);
    EXPECT_TRUE(frame_.Saw(WM_USER, 8));

    HWND hwnd = HandleOf(&frame_);
    frame_.SendMessage(WM_CLOSE);
    EXPECT_TRUE(frame_.Saw(WM_CLOSE, 0));
    EXPECT_FALSE(frame_.IsWindow());
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(frame_.PostMessage(WM_USER));
}

TEST_F(FrameWindowTest, TimerArmedFromAWorkerTicksOnThisThreadEvenWithIdZero) {
    ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
    std::thread worker([this] { frame_.SetTimer(0, 10); });
    // Joining before any pumping means SetTimer must not wait for this thread to handle a message,
    // or both would hang.
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return frame_.Saw(WM_TIMER, 0); }));
}

TEST_F(FrameWindowTest, TimerOperationsFromAWorkerTakeEffectInTheOrderIssued) {
    ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame));
    // Each kill comes after its set: were they reordered, 1 and 3 would tick for ever.
    std::thread worker([this] {
        frame_.SetTimer(1, 10);
        frame_.KillTimer(1);
        frame_.SetTimer(2, 10);
        frame_.SetTimer(3, 10);
        frame_.KillTimer(3);
    });
    worker.join();
    int ticksOfTwo = 0;
    EXPECT_TRUE(PumpUntil([&] {
        // The list is rescanned on each pass; without the reset, one recorded tick would count 1,
        // 2, 3 over three passes.
        ticksOfTwo = 0;
        for (const Arrival& arrival : frame_.Arrivals()) {
            ticksOfTwo += arrival.message == WM_TIMER && arrival.wParam == 2 ? 1 : 0;
        }
        return ticksOfTwo >= 3;
    }));
    // All three timers had the same period, so three ticks of 2 gave 1 and 3 time to show.
    EXPECT_FALSE(frame_.Saw(WM_TIMER, 1));
    EXPECT_FALSE(frame_.Saw(WM_TIMER, 3));

    frame_.KillTimer(2);
    frame_.PostMessage(WM_USER, 99);  // behind the kill
    ASSERT_TRUE(PumpUntil([&] { return frame_.Saw(WM_USER, 99); }));
    // Includes message 99, so only message 100 may be added from here: 12 arrivals must become 13.
    const std::size_t settled = frame_.Arrivals().size();
    frame_.PostMessage(WM_USER, 100);
    ASSERT_TRUE(PumpUntil([&] { return frame_.Saw(WM_USER, 100); }));
    ::Sleep(50);
    // A condition that never holds keeps the pump going for the whole 100 ms, so a surviving 10 ms
    // timer would add arrivals.
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(frame_.Arrivals().size(), settled + 1);
}

// An application whose start-up makes the main window and then does what the case says.
class LoopApp : public CWinApp {
  public:
    enum class Then { PostClose, Fail };
    explicit LoopApp(Then then, int exitInstanceCode = 0)
        : then_(then), exitInstanceCode_(exitInstanceCode) {}

    BOOL InitInstance() override {
        frame = new RecordingFrame;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(res::kIdrMainFrame)) {
            return FALSE;
        }
        hwnd = HandleOf(frame);
        if (then_ == Then::Fail) {
            return FALSE;
        }
        // From a worker, the way a menu's Exit arrives: a command routed on to the application.
        std::thread([target = frame] { target->PostMessage(WM_COMMAND, res::kIdAppExit); }).join();
        // The worker is joined, so the command that ends the loop is already queued.
        return TRUE;
    }
    // Also runs after a failed start, and records the window's state at that moment.
    int ExitInstance() override {
        exited = true;
        sawClose = frame->Saw(WM_CLOSE, 0);
        windowGone = !::IsWindow(hwnd);
        return exitInstanceCode_;
    }

    RecordingFrame* frame = nullptr;
    HWND hwnd = nullptr;
    bool exited = false;
    bool sawClose = false;
    bool windowGone = false;

  private:
    Then then_;
    int exitInstanceCode_;
};

TEST(MessageLoopTest, ExitCommandClosesTheMainWindowAndEndsTheLoopWithZero) {
    LoopApp app(LoopApp::Then::PostClose);
    EXPECT_EQ(platform::AfxWinMain(0, nullptr), 0);
    EXPECT_TRUE(app.exited);
    EXPECT_TRUE(app.sawClose);
    EXPECT_TRUE(app.windowGone);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(MessageLoopTest, ExitInstanceGivesTheExitCode) {
    LoopApp app(LoopApp::Then::PostClose, 3);
    EXPECT_EQ(platform::AfxWinMain(0, nullptr), 3);
}

TEST(MessageLoopTest, FailedStartUpDestroysTheWindowWithoutCloseAndEndsWithZero) {
    // The 3 must not come through: a failed start ends with 0 whatever ExitInstance returns.
    LoopApp app(LoopApp::Then::Fail, 3);
    EXPECT_EQ(platform::AfxWinMain(0, nullptr), 0);
    EXPECT_TRUE(app.exited);
    EXPECT_FALSE(app.sawClose);
    EXPECT_TRUE(app.windowGone);
    // The quit the destroyed main window posted must not end a later loop.
    MSG message{};
    // PeekMessage returns non-zero for WM_QUIT too, unlike GetMessage, so this loop removes it and
    // stops only when the queue is empty.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
}  // namespace zephra::test
