// Popup menus on Qt: a QMenu at the cursor, shown modally like the platform's own.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <climits>
#include <optional>

#include "platform/afx.h"
#include "platform/menu.h"
#include "platform/qt/layer_menu.h"
#include "platform/qt/qt_backend.h"

namespace zephra::platform {

namespace {

QMenu* captureTarget = nullptr;
std::optional<QPoint> hostPointer;

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Puts the items into menu; a chosen one is posted to owner as its command.
void FillMenu(QMenu& menu, const CMenu& source, CWnd* owner) {
    for (const CMenu::Item& item : source.Items()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text.c_str()));
        const UINT_PTR id = item.id;
        QObject::connect(action, &QAction::triggered, &menu,
                         [owner, id] { owner->PostMessage(WM_COMMAND, id, 0); });
    }
}

}  // namespace

namespace qt {

void CaptureNextTrackedMenu(QMenu* target) {
    captureTarget = target;
}

void NoteHostPointer(QPoint point) {
    hostPointer = point;
}

}  // namespace qt

BOOL CMenu::TrackPopupMenu(UINT /*flags*/, int x, int y, CWnd* owner, const void* /*exclude*/) {
    if (!created_ || owner == nullptr || !qt::OnUiThread()) {
        return FALSE;
    }
    if (captureTarget != nullptr) {
        QMenu* target = captureTarget;
        captureTarget = nullptr;
        target->clear();
        FillMenu(*target, *this, owner);
        return TRUE;
    }
    // Either mouse button chooses an item in a QMenu, as TPM_RIGHTBUTTON asks.
    QPointer<QMenu> menu = new QMenu();
    FillMenu(*menu, *this, owner);
    if (OnWayland()) {
        QAction* chosen = nullptr;
        if (qt::ExecOnLayer(*menu, QPoint(x, y), &chosen)) {
            if (chosen != nullptr) {
                chosen->trigger();
            }
            delete menu.data();
            return TRUE;
        }
        // No layer shell: Qt makes a popup without a parent window a window of its own, which
        // a tiling compositor would spread over the screen. At a fixed size it floats.
        menu->setFixedSize(menu->sizeHint());
    }
    menu->exec(QPoint(x, y));
    delete menu.data();
    return TRUE;
}

BOOL CursorPosition(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    // Qt knows the pointer on Wayland only over our own windows.
    const QPoint position = OnWayland() && hostPointer ? *hostPointer : QCursor::pos();
    point->x = position.x();
    point->y = position.y();
    return TRUE;
}

}  // namespace zephra::platform
