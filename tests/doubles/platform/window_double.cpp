// Windows of the double: created, sent and posted to, timed and destroyed on the test's say.
#include <algorithm>

#include "double_state.h"
#include "platform/afx.h"

namespace zephra::test::detail {

using platform::AfxGetApp;
using platform::CWinApp;
using platform::CWnd;

namespace {

std::string Number(std::uintmax_t value) {
    return std::to_string(value);
}

}  // namespace

struct DoubleWindow final : CWnd::Impl, std::enable_shared_from_this<DoubleWindow> {
    explicit DoubleWindow(CWnd& window) : Impl(window) {}

    void Release() override {
        if (Exists()) {
            Destroy();
        }
    }

    bool Create(const std::string& title, DWORD style, UINT /*resourceId*/) override {
        {
            std::lock_guard lock(State().mutex);
            if (alive) {
                return false;
            }
            alive = true;
            SetTitle(title);
            RecordLocked(State(), "create " + title + " style " + Number(style));
        }
        CREATESTRUCT createStruct{};
        createStruct.lpszName = owner.GetWindowText().c_str();
        createStruct.style = static_cast<decltype(createStruct.style)>(style);
        if (Send(WM_CREATE, 0, reinterpret_cast<LPARAM>(&createStruct)) == -1) {
            Destroy();
            return false;
        }
        return true;
    }

    bool Exists() const override {
        std::lock_guard lock(State().mutex);
        return alive;
    }

    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override {
        std::lock_guard lock(State().mutex);
        if (!alive) {
            return false;
        }
        State().posted.push_back({weak_from_this(), message, wParam, lParam});
        RecordLocked(State(), "post " + Number(message) + " " + Number(wParam));
        return true;
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (!Exists()) {
            return 0;
        }
        return owner.WindowProc(message, wParam, lParam);
    }

    LRESULT Default(UINT message, WPARAM wParam, LPARAM /*lParam*/) override {
        Record("default " + Number(message) + " " + Number(wParam));
        return 0;
    }

    void SetTimer(unsigned id, unsigned elapseMs) override {
        std::lock_guard lock(State().mutex);
        if (alive) {
            timers.insert(id);
            RecordLocked(State(), "set timer " + Number(id) + " " + Number(elapseMs));
        }
    }

    void KillTimer(unsigned id) override {
        std::lock_guard lock(State().mutex);
        timers.erase(id);
        RecordLocked(State(), "kill timer " + Number(id));
    }

    BOOL Show(int command) override {
        std::lock_guard lock(State().mutex);
        const bool wasVisible = visible;
        visible = command != SW_HIDE;
        RecordLocked(State(), "show " + std::to_string(command));
        return wasVisible ? TRUE : FALSE;
    }

    void Update() override { Record("update window"); }

    BOOL SetForeground() override {
        Record("foreground");
        return Exists() ? TRUE : FALSE;
    }

    BOOL Destroy() override {
        {
            std::lock_guard lock(State().mutex);
            if (!alive) {
                return FALSE;
            }
            alive = false;
            visible = false;
            timers.clear();
            std::erase_if(State().posted, [this](const PostedMessage& posted) {
                return posted.window.lock().get() == this;
            });
            RecordLocked(State(), "destroy " + owner.GetWindowText());
        }
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == &owner) {
            // The main window's end is the message loop's end.
            Record("message loop ends");
        }
        return TRUE;
    }

    // Guarded by State().mutex: the poll's worker sets and kills timers.
    bool alive = false;
    bool visible = false;
    std::set<unsigned> timers;
};

DoubleWindow& WindowOf(CWnd& window) {
    return static_cast<DoubleWindow&>(window.GetImpl());
}

}  // namespace zephra::test::detail

namespace zephra::platform {

CWnd::CWnd() : impl_(std::make_shared<test::detail::DoubleWindow>(*this)) {}

}  // namespace zephra::platform

namespace zephra::test {

using detail::State;
using detail::WindowOf;

void Pump() {
    for (;;) {
        std::shared_ptr<detail::DoubleWindow> window;
        detail::PostedMessage message{};
        {
            std::lock_guard lock(State().mutex);
            if (State().posted.empty()) {
                return;
            }
            message = State().posted.front();
            State().posted.pop_front();
            window = message.window.lock();
            if (!window || !window->alive) {
                continue;
            }
        }
        window->owner.WindowProc(message.message, message.wParam, message.lParam);
    }
}

bool TimerSet(platform::CWnd& window, unsigned id) {
    std::lock_guard lock(State().mutex);
    return WindowOf(window).alive && WindowOf(window).timers.contains(id);
}

bool FireTimer(platform::CWnd& window, unsigned id) {
    if (!TimerSet(window, id)) {
        return false;
    }
    window.WindowProc(WM_TIMER, id, 0);
    return true;
}

bool ShownOnScreen(platform::CWnd& window) {
    std::lock_guard lock(State().mutex);
    return WindowOf(window).visible;
}

}  // namespace zephra::test
