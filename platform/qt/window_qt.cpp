// Windows of the Qt backend: a QObject on the user-interface thread that receives posted
// messages and Qt timer events, and never shows anything on the screen.
#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "platform/afx.h"
#include "platform/common/ui_queue.h"
#include "platform/qt/qt_backend.h"

namespace zephra::platform {

namespace {

class MessageEvent : public QEvent {
  public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(qt::kMessageEvent), message_(message), wParam_(wParam), lParam_(lParam) {}
    UINT message_;
    WPARAM wParam_;
    LPARAM lParam_;
};

// A window timer must tick at least this far apart, as on Windows.
constexpr unsigned kMinimumTimerMs = 10;

}  // namespace

struct CWnd::Impl : std::enable_shared_from_this<CWnd::Impl> {
    class Receiver : public QObject {
      public:
        explicit Receiver(Impl& impl) : impl_(impl) {}
        bool event(QEvent* event) override {
            if (event->type() == qt::kMessageEvent) {
                auto* message = static_cast<MessageEvent*>(event);
                impl_.Deliver(message->message_, message->wParam_, message->lParam_);
                return true;
            }
            if (event->type() == QEvent::Timer) {
                impl_.Tick(static_cast<QTimerEvent*>(event)->timerId());
                return true;
            }
            return QObject::event(event);
        }

      private:
        Impl& impl_;
    };

    explicit Impl(CWnd& window) : owner(window) {}

    void Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
        if (alive.load()) {
            owner.WindowProc(message, wParam, lParam);
        }
    }

    void Tick(int qtTimerId) {
        for (const auto& [id, qtId] : timers) {
            if (qtId == qtTimerId) {
                Deliver(WM_TIMER, id, 0);
                return;
            }
        }
    }

    // User-interface thread only, like everything that touches the timers map.
    void ApplySetTimer(unsigned id, unsigned elapseMs) {
        if (!alive.load() || !receiver) {
            return;
        }
        ApplyKillTimer(id);
        const int interval = static_cast<int>(
            std::min(std::max(elapseMs, kMinimumTimerMs), static_cast<unsigned>(INT32_MAX)));
        timers[id] = receiver->startTimer(interval, Qt::PreciseTimer);
    }

    void ApplyKillTimer(unsigned id) {
        if (auto found = timers.find(id); found != timers.end()) {
            if (receiver) {
                receiver->killTimer(found->second);
            }
            timers.erase(found);
        }
    }

    CWnd& owner;
    std::unique_ptr<Receiver> receiver;
    std::atomic<bool> alive{false};
    std::map<unsigned, int> timers;
};

CWnd::CWnd() : impl_(std::make_shared<Impl>(*this)) {}

CWnd::~CWnd() {
    if (IsWindow() && qt::OnUiThread()) {
        DestroyWindow();
    }
    impl_->alive = false;
    impl_->receiver.reset();
}

bool CWnd::CreateEx(const std::string& title, DWORD /*style*/, UINT /*resourceId*/) {
    if (!qt::OnUiThread() || impl_->receiver) {
        return false;
    }
    title_ = title;
    impl_->receiver = std::make_unique<Impl::Receiver>(*impl_);
    impl_->alive = true;
    CREATESTRUCT createStruct{title_.c_str(), 0};
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&createStruct)) == -1) {
        DestroyWindow();
        return false;
    }
    return true;
}

bool CWnd::IsWindow() const {
    return impl_->alive.load();
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!impl_->alive.load() || QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::postEvent(impl_->receiver.get(), new MessageEvent(message, wParam, lParam));
    return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!impl_->alive.load()) {
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // Nothing of the window is drawn or managed by the desktop: no message needs more.
    return 0;
}

void CWnd::UpdateWindow() {}

BOOL CWnd::SetForegroundWindow() {
    // Qt's menus take the focus themselves; there is no window of ours to raise.
    return IsWindow() ? TRUE : FALSE;
}

void CWnd::SetTimer(unsigned id, unsigned elapseMs) {
    std::weak_ptr<Impl> target = impl_;
    TheUiQueue().Post([target, id, elapseMs] {
        if (auto impl = target.lock()) {
            impl->ApplySetTimer(id, elapseMs);
        }
    });
}

void CWnd::KillTimer(unsigned id) {
    std::weak_ptr<Impl> target = impl_;
    TheUiQueue().Post([target, id] {
        if (auto impl = target.lock()) {
            impl->ApplyKillTimer(id);
        }
    });
}

BOOL CWnd::ShowWindow(int /*command*/) {
    // Nothing of ours is ever put on the screen; the window exists for its messages only.
    return FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (!impl_->alive.load() || !qt::OnUiThread()) {
        return FALSE;
    }
    while (!impl_->timers.empty()) {
        impl_->ApplyKillTimer(impl_->timers.begin()->first);
    }
    impl_->alive = false;
    QCoreApplication::removePostedEvents(impl_->receiver.get());
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        // The main window's end is the message loop's end.
        QCoreApplication::exit(0);
    }
    return TRUE;
}

}  // namespace zephra::platform
