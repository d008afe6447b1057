// Popup menus on Qt: a QMenu at the cursor, shown modally like the platform's own.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <climits>

#include "platform/afx.h"
#include "platform/menu.h"
#include "platform/qt/qt_backend.h"

namespace zephra::platform {

namespace {

QMenu* captureTarget = nullptr;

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
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // No window of ours to hang a popup from: the menu becomes a window of its own, which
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
    const QPoint position = QCursor::pos();
    point->x = position.x();
    point->y = position.y();
    return TRUE;
}

}  // namespace zephra::platform
