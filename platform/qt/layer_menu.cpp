#include "platform/qt/layer_menu.h"

#include <QAction>
#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QSocketNotifier>

#include "platform/wayland/layer_popup.h"

namespace zephra::platform::qt {

namespace {

// The QMenu, never shown itself: it lays out, draws and keeps the highlighted item; the
// popup's pointer and keys reach it through its own actionAt and setActiveAction.
class MenuContent : public wayland::PopupContent {
  public:
    explicit MenuContent(QMenu& menu) : menu_(menu) {}

    QAction* Chosen() const { return chosen_; }

    void Paint(std::uint32_t* pixels, int width, int height, int stride, int scale) override {
        QImage image(reinterpret_cast<uchar*>(pixels), width, height, stride * 4,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        menu_.render(&image);
    }

    bool Hover(int x, int y) override {
        QAction* under = x < 0 || y < 0 ? nullptr : Choosable(menu_.actionAt(QPoint(x, y)));
        if (under == menu_.activeAction()) {
            return false;
        }
        menu_.setActiveAction(under);
        return true;
    }

    bool Release(int x, int y) override {
        chosen_ = Choosable(menu_.actionAt(QPoint(x, y)));
        return chosen_ != nullptr;
    }

    bool Press(Key key) override {
        switch (key) {
            case Key::Up:
            case Key::Down:
                Step(key == Key::Down ? 1 : -1);
                return false;
            case Key::Choose:
                chosen_ = Choosable(menu_.activeAction());
                return chosen_ != nullptr;
            case Key::Dismiss:
                return true;
        }
        return false;
    }

  private:
    static QAction* Choosable(QAction* action) {
        return action != nullptr && !action->isSeparator() && action->isEnabled() &&
                       action->isVisible()
                   ? action
                   : nullptr;
    }

    // The next choosable item round the menu, as the arrow keys move in a menu.
    void Step(int direction) {
        const QList<QAction*> actions = menu_.actions();
        const auto count = actions.size();
        if (count == 0) {
            return;
        }
        qsizetype at = actions.indexOf(menu_.activeAction());
        if (at < 0) {
            at = direction > 0 ? count - 1 : 0;
        }
        for (qsizetype i = 1; i <= count; ++i) {
            QAction* next = Choosable(actions.at(((at + direction * i) % count + count) % count));
            if (next != nullptr) {
                menu_.setActiveAction(next);
                return;
            }
        }
    }

    QMenu& menu_;
    QAction* chosen_ = nullptr;
};

wayland::LayerPopup* shown = nullptr;

}  // namespace

bool ExecOnLayer(QMenu& menu, QPoint point, QAction** chosen) {
    *chosen = nullptr;
    if (shown != nullptr) {
        shown->Close();
        return true;
    }
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    menu.resize(size);
    MenuContent content(menu);
    std::unique_ptr<wayland::LayerPopup> popup =
        wayland::LayerPopup::Open(content, size.width(), size.height(), point.x(), point.y());
    if (popup == nullptr) {
        return false;
    }
    QEventLoop loop;
    QSocketNotifier readable(popup->Descriptor(), QSocketNotifier::Read);
    const auto dispatch = [&] {
        if (!popup->Closed()) {
            popup->Dispatch();
        }
        if (popup->Closed()) {
            loop.quit();
        }
    };
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, dispatch);
    shown = popup.get();
    dispatch();
    if (!popup->Closed()) {
        loop.exec();
    }
    shown = nullptr;
    *chosen = content.Chosen();
    return true;
}

}  // namespace zephra::platform::qt
