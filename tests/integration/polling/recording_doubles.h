// Recording doubles of the outputs the poll reaches: the main window's timers, the alert
// outputs and the message box.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/alert_rules.h"
#include "platform/timers.h"

namespace zephra::test {

class RecordingTimers : public platform::TimerOwner {
  public:
    void SetTimer(unsigned id, unsigned elapseMs) override {
        {
            std::lock_guard lock(mutex_);
            set_.emplace_back(id, elapseMs);
        }
        changed_.notify_all();
    }
    void KillTimer(unsigned id) override {
        std::lock_guard lock(mutex_);
        killed_.push_back(id);
    }
    std::vector<std::pair<unsigned, unsigned>> Set() {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // Waits until SetTimer was called count times; false after the timeout.
    bool WaitForSet(std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return set_.size() >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<unsigned, unsigned>> set_;
    std::vector<unsigned> killed_;
};

class RecordingAlerts : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& /*tip*/) override {
        std::lock_guard lock(mutex_);
        icons_.push_back(iconId);
    }
    void StartFlashTimer() override {}
    void StopFlashTimer() override {}
    void PlayAlertSound(const std::string&, std::uint32_t) override {}
    std::vector<int> Icons() {
        std::lock_guard lock(mutex_);
        return icons_;
    }

  private:
    std::mutex mutex_;
    std::vector<int> icons_;
};

// What the message-box double was asked to show.
std::vector<std::string> ShownMessages();

}  // namespace zephra::test
