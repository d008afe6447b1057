#include <gtest/gtest.h>

#include <vector>

#include "platform/afx.h"

namespace zephra::platform {
namespace {

std::vector<const char*> calls;

class BaseTarget : public CCmdTarget {
  protected:
    void OnClose() { calls.push_back("base close"); }
    void OnTimer(UINT_PTR) { calls.push_back("base timer"); }
    void OnBaseCommand() { calls.push_back("base command"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_COMMAND(7, OnBaseCommand)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
  protected:
    void OnTimer(UINT_PTR id) {
        calls.push_back(id == 2 ? "derived timer 2" : "derived timer");
        BaseTarget::OnTimer(id);
    }
    void OnFive() { calls.push_back("derived five"); }
    void OnFiveChanged() { calls.push_back("derived five changed"); }
    LRESULT OnTray(WPARAM, LPARAM mouse) {
        calls.push_back("derived tray");
        return mouse;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
ON_WM_TIMER()
ON_COMMAND(5, OnFive)
ON_CONTROL(0x0300, 5, OnFiveChanged)
ON_MESSAGE(WM_USER, OnTray)
END_MESSAGE_MAP()

TEST(MessageMapTest, DerivedEntriesComeFirstAndBaseEntriesStillServe) {
    calls.clear();
    DerivedTarget target;
    LRESULT result = -5;
    EXPECT_TRUE(target.OnWndMsg(WM_TIMER, 2, 0, result));
    EXPECT_TRUE(target.OnWndMsg(WM_CLOSE, 0, 0, result));
    EXPECT_TRUE(target.OnWndMsg(WM_USER, 131, WM_RBUTTONUP, result));
    EXPECT_EQ(result, static_cast<LRESULT>(WM_RBUTTONUP));
    EXPECT_FALSE(target.OnWndMsg(WM_CREATE, 0, 0, result));
    EXPECT_EQ(calls, (std::vector<const char*>{"derived timer 2", "base timer", "base close",
                                               "derived tray"}));
}

TEST(MessageMapTest, CommandsMatchByIdAlongTheChain) {
    calls.clear();
    DerivedTarget target;
    EXPECT_TRUE(target.OnCmdMsg(5));
    EXPECT_TRUE(target.OnCmdMsg(7));
    EXPECT_FALSE(target.OnCmdMsg(57665));  // left for whoever the target routes to
    EXPECT_EQ(calls, (std::vector<const char*>{"derived five", "base command"}));
}

TEST(MessageMapTest, ACommandMatchesItsNotificationCodeAsWellAsItsId) {
    calls.clear();
    DerivedTarget target;
    LRESULT result = 0;
    // WM_COMMAND carries the code in the high word of wParam, the id in the low one.
    EXPECT_TRUE(target.OnWndMsg(WM_COMMAND, 0x0300u << 16 | 5u, 0, result));
    EXPECT_TRUE(target.OnCmdMsg(5, 0));
    EXPECT_FALSE(target.OnCmdMsg(7, 0x0300));
    EXPECT_EQ(calls, (std::vector<const char*>{"derived five changed", "derived five"}));
}

}  // namespace
}  // namespace zephra::platform
