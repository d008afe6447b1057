/*
 * Maps a recording frame's messages to its handlers and pumps the calling thread's queue until a
 * condition holds or time runs out.
 */
#include "tests/integration/platform/win32/win32_test_support.h"

namespace zephra::test {

BEGIN_MESSAGE_MAP(RecordingFrame, platform::CFrameWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_MESSAGE(WM_USER, OnUser)
END_MESSAGE_MAP()

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Checked after done(), so a condition already met gives true even with a zero limit.
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message{};
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
    return true;
}

}  // namespace zephra::test
