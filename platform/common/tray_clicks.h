// Turning a tray host's activations into the left double-click the program acts on.
// Hosts that speak StatusNotifierItem report each click as one activation and never a
// double-click, so two activations close together count as one; XEmbed hosts deliver a
// double-click as a click followed by a double-click, which must count once.
#pragma once

#include <chrono>

namespace zephra::platform {

class TrayClickPairing {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TrayClickPairing(std::chrono::milliseconds doubleClickInterval)
        : interval_(doubleClickInterval) {}

    // A single click (activation). True when it completes a double-click.
    bool OnClick(Clock::time_point now) {
        if (hasPending_ && now - pending_ <= interval_) {
            hasPending_ = false;
            return true;
        }
        hasPending_ = true;
        pending_ = now;
        return false;
    }

    // A double-click the host reported as such: it is the double-click, and the click before
    // it is used up so that it cannot pair with a later one.
    bool OnDoubleClick() {
        hasPending_ = false;
        return true;
    }

  private:
    std::chrono::milliseconds interval_;
    // A plain flag and time rather than an optional: GCC 12 at -O2 misreads the optional's
    // engaged check and warns of an uninitialised read.
    bool hasPending_ = false;
    Clock::time_point pending_{};
};

}  // namespace zephra::platform
