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
    MessageEvent(UINT msg, WPARAM wp, LPARAM lp)
        : QEvent(qt::kMessageEvent), message(msg), wParam(wp), lParam(lp) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window timer must tick at least this far apart, as on Windows.
constexpr unsigned kMinimumTimerMs = 10;

// The window's part: a receiver object for the posted messages and the timers.
class QtWindow final : public CWnd::Impl, public std::enable_shared_from_this<QtWindow> {
  public:
    class Receiver : public QObject {
      public:
        explicit Receiver(QtWindow& impl) : impl_(impl) {}
        bool event(QEvent* event) override {
            if (event->type() == qt::kMessageEvent) {
                auto* message = static_cast<MessageEvent*>(event);
                impl_.Deliver(message->message, message->wParam, message->lParam);
                return true;
            }
            if (event->type() == QEvent::Timer) {
                impl_.Tick(static_cast<QTimerEvent*>(event)->timerId());
                return true;
            }
            return QObject::event(event);
        }

      private:
        QtWindow& impl_;
    };

    explicit QtWindow(CWnd& window) : Impl(window) {}

    void Release() override {
        if (Exists() && qt::OnUiThread()) {
            Destroy();
        }
        alive = false;
        receiver.reset();
    }

    bool Create(const std::string& title, DWORD /*style*/, UINT /*resourceId*/) override {
        if (!qt::OnUiThread() || receiver) {
            return false;
        }
        SetTitle(title);
        receiver = std::make_unique<Receiver>(*this);
        alive = true;
        CREATESTRUCT createStruct{owner.GetWindowText().c_str(), 0};
        if (Send(WM_CREATE, 0, reinterpret_cast<LPARAM>(&createStruct)) == -1) {
            Destroy();
            return false;
        }
        return true;
    }

    bool Exists() const override { return alive.load(); }

    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (!alive.load() || QCoreApplication::instance() == nullptr) {
            return false;
        }
        QCoreApplication::postEvent(receiver.get(), new MessageEvent(message, wParam, lParam));
        return true;
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (!alive.load()) {
            return 0;
        }
        return owner.WindowProc(message, wParam, lParam);
    }

    LRESULT Default(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) override {
        // Nothing of the window is drawn or managed by the desktop: no message needs more.
        return 0;
    }

    void SetTimer(unsigned id, unsigned elapseMs) override {
        std::weak_ptr<QtWindow> target = weak_from_this();
        TheUiQueue().Post([target, id, elapseMs] {
            if (auto impl = target.lock()) {
                impl->ApplySetTimer(id, elapseMs);
            }
        });
    }

    void KillTimer(unsigned id) override {
        std::weak_ptr<QtWindow> target = weak_from_this();
        TheUiQueue().Post([target, id] {
            if (auto impl = target.lock()) {
                impl->ApplyKillTimer(id);
            }
        });
    }

    BOOL Show(int /*command*/) override {
        // Nothing of ours is ever put on the screen; the window exists for its messages only.
        return FALSE;
    }

    void Update() override {}

    BOOL SetForeground() override {
        // Qt's menus take the focus themselves; there is no window of ours to raise.
        return Exists() ? TRUE : FALSE;
    }

    BOOL Destroy() override {
        if (!alive.load() || !qt::OnUiThread()) {
            return FALSE;
        }
        while (!timers.empty()) {
            ApplyKillTimer(timers.begin()->first);
        }
        alive = false;
        QCoreApplication::removePostedEvents(receiver.get());
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == &owner) {
            // The main window's end is the message loop's end.
            QCoreApplication::exit(0);
        }
        return TRUE;
    }

  private:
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

    std::unique_ptr<Receiver> receiver;
    std::atomic<bool> alive{false};
    std::map<unsigned, int> timers;
};

}  // namespace

CWnd::CWnd() : impl_(std::make_shared<QtWindow>(*this)) {}

}  // namespace zephra::platform
