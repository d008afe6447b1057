// What the Win32 backend's tests share: a frame that records what reaches its map, and a pump
// for the test's own thread, which is the user-interface thread here.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/afx.h"

namespace zephra::test {

struct Arrival {
    UINT message;
    WPARAM wParam;
};

class RecordingFrame : public platform::CFrameWnd {
  public:
    bool refuseCreate = false;

    std::vector<Arrival> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    bool Saw(UINT message, WPARAM wParam) {
        for (const Arrival& arrival : Arrivals()) {
            if (arrival.message == message && arrival.wParam == wParam) {
                return true;
            }
        }
        return false;
    }

  protected:
    int OnCreate(LPCREATESTRUCT createStruct) {
        Record(WM_CREATE, 0);
        return refuseCreate ? -1 : CFrameWnd::OnCreate(createStruct);
    }
    void OnTimer(UINT_PTR id) {
        Record(WM_TIMER, id);
        CFrameWnd::OnTimer(id);
    }
    void OnClose() {
        Record(WM_CLOSE, 0);
        CFrameWnd::OnClose();
    }
    LRESULT OnUser(WPARAM wParam, LPARAM /*lParam*/) {
        Record(WM_USER, wParam);
        return 0;
    }

    DECLARE_MESSAGE_MAP()

  private:
    void Record(UINT message, WPARAM wParam) {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({message, wParam});
    }
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
};

// Dispatches this thread's messages until done() holds or the (generous) limit passes; answers
// done(). The limit only keeps a broken backend from hanging the run.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace zephra::test
