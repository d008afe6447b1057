// The main window's timer operations, as the poll and the alert rules use them.
#pragma once

namespace zephra::platform {

// Callable from any thread; the operations take effect in the order issued, and the ticks
// arrive as WM_TIMER on the user-interface thread. Setting a pending timer replaces it.
class TimerOwner {
  public:
    virtual ~TimerOwner() = default;
    virtual void SetTimer(unsigned id, unsigned elapseMs) = 0;
    virtual void KillTimer(unsigned id) = 0;
};

}  // namespace zephra::platform
