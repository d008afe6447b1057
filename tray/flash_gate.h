// FlashTimer's ticks, kept from outliving the stop. A poll's worker stops the timer by queueing a
// kill for the user-interface thread, so a tick can already be on its way there; toggled after
// the stop, it would leave the blank icon showing with no timer left to bring the speed back.
#pragma once

#include <atomic>

#include "core/alert_rules.h"

namespace zephra {

// Passes every output on, and remembers whether FlashTimer was last started or stopped.
class FlashGate : public AlertOutputs {
  public:
    explicit FlashGate(AlertOutputs& outputs) : outputs_(outputs) {}

    void ShowTrayIcon(int iconId, const StatusText& tip) override {
        outputs_.ShowTrayIcon(iconId, tip);
    }
    void StartFlashTimer() override {
        running_ = true;
        outputs_.StartFlashTimer();
    }
    void StopFlashTimer() override {
        running_ = false;
        outputs_.StopFlashTimer();
    }
    void PlayAlertSound(const std::string& soundNameOrPath, std::uint32_t flags) override {
        outputs_.PlayAlertSound(soundNameOrPath, flags);
    }

    // A FlashTimer tick. The rules start and stop the timer under the records' lock, so under
    // the same lock the flag tells whether this tick was sent before a stop.
    void OnTick(MonitorRecords& records) {
        RecordsLock lock(records.lock);
        if (running_) {
            ToggleFlash(records.state, *this);
        }
    }

  private:
    AlertOutputs& outputs_;
    std::atomic<bool> running_{false};
};

}  // namespace zephra
