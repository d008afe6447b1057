/*
 * Keeps the main window in one atomic pointer and forwards timer calls to the window it names.
 */
#include "tray/main_window.h"

#include <atomic>

namespace zephra {

namespace {

// Read by the poll's worker threads, written by the user-interface thread.
std::atomic<platform::CWnd*> mainWindow{nullptr};

class MainWindowTimerOwner : public platform::TimerOwner {
  public:
    void SetTimer(unsigned id, unsigned elapseMs) override {
        // A single load serves both the test and the call, so a pointer cleared in between cannot
        // turn into a null call.
        if (platform::CWnd* window = mainWindow.load()) {
            window->SetTimer(id, elapseMs);
        }
    }
    void KillTimer(unsigned id) override {
        if (platform::CWnd* window = mainWindow.load()) {
            window->KillTimer(id);
        }
    }
};

}  // namespace

platform::CWnd* MainWindow() {
    return mainWindow.load();
}

void SetMainWindow(platform::CWnd* window) {
    mainWindow.store(window);
}

platform::TimerOwner& MainWindowTimers() {
    static MainWindowTimerOwner timers;
    return timers;
}

}  // namespace zephra
