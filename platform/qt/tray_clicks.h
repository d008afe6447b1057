// Turning a tray host's activations into the left double-click the program acts on.
// Hosts that speak StatusNotifierItem report each click as one activation and never a
// double-click, so two activations close together count as one; XEmbed hosts deliver a
// double-click as a click followed by a double-click, which must count once.
#pragma once

#include <chrono>
#include <optional>

namespace zephra::platform {

class TrayClickPairing {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TrayClickPairing(std::chrono::milliseconds doubleClickInterval)
        : interval_(doubleClickInterval) {}

    // A single click (activation). True when it completes a double-click.
    bool OnClick(Clock::time_point now) {
        if (pending_ && now - *pending_ <= interval_) {
            pending_.reset();
            return true;
        }
        pending_ = now;
        return false;
    }

    // A double-click the host reported as such: it is the double-click, and the click before
    // it is used up so that it cannot pair with a later one.
    bool OnDoubleClick() {
        pending_.reset();
        return true;
    }

  private:
    std::chrono::milliseconds interval_;
    std::optional<Clock::time_point> pending_;
};

}  // namespace zephra::platform
