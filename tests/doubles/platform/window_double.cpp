// Windows of the double: created, sent and posted to, timed and destroyed on the test's say.
#include <algorithm>

#include "double_state.h"
#include "platform/afx.h"

namespace zephra::platform {

using test::detail::Record;
using test::detail::RecordLocked;
using test::detail::State;

struct CWnd::Impl {
    explicit Impl(CWnd& window) : owner(window) {}

    CWnd& owner;
    // Guarded by State().mutex: the poll's worker sets and kills timers.
    bool alive = false;
    bool visible = false;
    std::set<unsigned> timers;
};

namespace {

std::string Number(std::uintmax_t value) {
    return std::to_string(value);
}

}  // namespace

CWnd::CWnd() : impl_(std::make_shared<Impl>(*this)) {}

CWnd::~CWnd() {
    if (IsWindow()) {
        DestroyWindow();
    }
}

bool CWnd::CreateEx(const std::string& title, DWORD style, UINT /*resourceId*/) {
    {
        std::lock_guard lock(State().mutex);
        if (impl_->alive) {
            return false;
        }
        impl_->alive = true;
        title_ = title;
        RecordLocked(State(), "create " + title + " style " + Number(style));
    }
    CREATESTRUCT createStruct{};
    createStruct.lpszName = title_.c_str();
    createStruct.style = static_cast<decltype(createStruct.style)>(style);
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&createStruct)) == -1) {
        DestroyWindow();
        return false;
    }
    return true;
}

bool CWnd::IsWindow() const {
    std::lock_guard lock(State().mutex);
    return impl_->alive;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(State().mutex);
    if (!impl_->alive) {
        return false;
    }
    State().posted.push_back({impl_, message, wParam, lParam});
    RecordLocked(State(), "post " + Number(message) + " " + Number(wParam));
    return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow()) {
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    Record("default " + Number(message) + " " + Number(wParam));
    return 0;
}

void CWnd::SetTimer(unsigned id, unsigned elapseMs) {
    std::lock_guard lock(State().mutex);
    if (impl_->alive) {
        impl_->timers.insert(id);
        RecordLocked(State(), "set timer " + Number(id) + " " + Number(elapseMs));
    }
}

void CWnd::KillTimer(unsigned id) {
    std::lock_guard lock(State().mutex);
    impl_->timers.erase(id);
    RecordLocked(State(), "kill timer " + Number(id));
}

BOOL CWnd::ShowWindow(int command) {
    std::lock_guard lock(State().mutex);
    const bool wasVisible = impl_->visible;
    impl_->visible = command != SW_HIDE;
    RecordLocked(State(), "show " + std::to_string(command));
    return wasVisible ? TRUE : FALSE;
}

void CWnd::UpdateWindow() {
    Record("update window");
}

BOOL CWnd::SetForegroundWindow() {
    Record("foreground");
    return IsWindow() ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    {
        std::lock_guard lock(State().mutex);
        if (!impl_->alive) {
            return FALSE;
        }
        impl_->alive = false;
        impl_->visible = false;
        impl_->timers.clear();
        std::erase_if(State().posted, [this](const test::detail::PostedMessage& posted) {
            return posted.window.lock() == impl_;
        });
        RecordLocked(State(), "destroy " + title_);
    }
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        // The main window's end is the message loop's end.
        Record("message loop ends");
    }
    return TRUE;
}

}  // namespace zephra::platform

namespace zephra::test {

using detail::State;

void Pump() {
    for (;;) {
        std::shared_ptr<platform::CWnd::Impl> window;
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
    return window.GetImpl().alive && window.GetImpl().timers.contains(id);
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
    return window.GetImpl().visible;
}

}  // namespace zephra::test
