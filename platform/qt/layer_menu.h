// The tray menu on a Wayland desktop when no window of ours is open: a popup at the point the
// tray host gave, drawn by the QMenu itself but shown on a surface of our own Wayland client.
#pragma once

#include <QPoint>

class QAction;
class QMenu;

namespace zephra::platform::qt {

// Shows menu at point (the desktop's global coordinates) and returns when it closes, with
// *chosen the item chosen or null. False when it cannot be shown so (not Wayland, or a
// compositor without the layer shell): nothing was shown. A call while one is open closes it.
bool ExecOnLayer(QMenu& menu, QPoint point, QAction** chosen);

}  // namespace zephra::platform::qt
