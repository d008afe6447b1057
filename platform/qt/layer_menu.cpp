/*
 * Runs a QMenu that is never shown as the content of a Wayland popup. ExecOnLayer sizes the menu,
 * opens the popup and waits in a nested event loop, while socket activity is dispatched to the
 * popup. MenuOnLayer turns pointer and key input into the menu's active action or a final choice,
 * which ExecOnLayer hands back without triggering it. Two file-wide pointers let a second call end
 * the first.
 */
#include "platform/qt/layer_menu.h"

#include <QAction>
#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QSocketNotifier>

#include "platform/wayland/layer_popup.h"

namespace zephra::platform::qt {

QAction* MenuOnLayer::Choosable(QAction* action) {
    return action != nullptr && !action->isSeparator() && action->isEnabled() && action->isVisible()
               ? action
               : nullptr;
}

// The image wraps the caller's memory, so render writes straight into it. The stride is in pixels
// of 4 bytes; at scale 2 a 400x200 buffer holds a 200x100 menu.
void MenuOnLayer::Paint(std::uint32_t* pixels, int width, int height, int stride, int scale) {
    QImage image(reinterpret_cast<uchar*>(pixels), width, height, stride * 4,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    menu_.render(&image);
}

// True only when the highlight changed; moving onto a separator or off the menu clears it.
bool MenuOnLayer::Hover(int x, int y) {
    QAction* under = x < 0 || y < 0 ? nullptr : Choosable(menu_.actionAt(QPoint(x, y)));
    if (under == menu_.activeAction()) {
        return false;
    }
    menu_.setActiveAction(under);
    return true;
}

bool MenuOnLayer::Release(int x, int y) {
    chosen_ = Choosable(menu_.actionAt(QPoint(x, y)));
    return chosen_ != nullptr;
}

bool MenuOnLayer::Press(Key key) {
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

// The next choosable item round the menu, as the arrow keys move in a menu.
void MenuOnLayer::Step(int direction) {
    const QList<QAction*> actions = menu_.actions();
    const auto count = actions.size();
    if (count == 0) {
        return;
    }
    qsizetype at = actions.indexOf(menu_.activeAction());
    // Without a highlight, Down starts from the last item and Up from the first, so that one step
    // lands on the opposite end.
    if (at < 0) {
        at = direction > 0 ? count - 1 : 0;
    }
    for (qsizetype i = 1; i <= count; ++i) {
        // C++ remainders can be negative, hence the second one: with 4 items, Up from 0 gives -1,
        // then 3.
        QAction* next = Choosable(actions.at(((at + direction * i) % count + count) % count));
        if (next != nullptr) {
            menu_.setActiveAction(next);
            return;
        }
    }
}

namespace {

// The popup open now, and the loop that waits for it.
wayland::LayerPopup* shown = nullptr;
QEventLoop* shownLoop = nullptr;

}  // namespace

bool ExecOnLayer(QMenu& menu, QPoint point, QAction** chosen) {
    *chosen = nullptr;
    // This call comes from inside the first one's loop. Returning true with nothing chosen keeps
    // the caller from showing another menu.
    if (shown != nullptr) {
        shown->Close();
        shownLoop->quit();
        return true;
    }
    // A menu never shown gets no style or size by itself, and drawing and hit tests depend on
    // both.
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    menu.resize(size);
    MenuOnLayer content(menu);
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
    shownLoop = &loop;
    // The notifier reports only new socket data, so the first dispatch is made by hand. A quit
    // before exec would be lost, hence the check that follows.
    dispatch();
    if (!popup->Closed()) {
        loop.exec();
    }
    shown = nullptr;
    shownLoop = nullptr;
    *chosen = content.Chosen();
    return true;
}

}  // namespace zephra::platform::qt
