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
            std::lock_guard lock(m_mutex);
            m_set.emplace_back(id, elapseMs);
        }
        m_changed.notify_all();
    }
    void KillTimer(unsigned id) override {
        std::lock_guard lock(m_mutex);
        m_killed.push_back(id);
    }
    std::vector<std::pair<unsigned, unsigned>> Set() {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    // Waits until SetTimer was called count times; false after the timeout.
    bool WaitForSet(std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_set.size() >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<unsigned, unsigned>> m_set;
    std::vector<unsigned> m_killed;
};

class RecordingAlerts : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& /*tip*/) override {
        std::lock_guard lock(m_mutex);
        m_icons.push_back(iconId);
    }
    void StartFlashTimer() override {}
    void StopFlashTimer() override {}
    void PlayAlertSound(const std::string&, std::uint32_t) override {}
    std::vector<int> Icons() {
        std::lock_guard lock(m_mutex);
        return m_icons;
    }

  private:
    std::mutex m_mutex;
    std::vector<int> m_icons;
};

// What the message-box double was asked to show.
std::vector<std::string> ShownMessages();

}  // namespace zephra::test
