// The tray menu on a Wayland desktop when no window of ours is open: a popup at the point the
// tray host gave, drawn by the QMenu itself but shown on a surface of our own Wayland client.
#pragma once

#include <QPoint>
#include <cstdint>

#include "platform/wayland/layer_popup.h"

class QAction;
class QMenu;

namespace zephra::platform::qt {

// The QMenu, never shown itself, behind the popup: it lays out, draws and keeps the highlighted
// item; the popup's pointer and keys reach it through its own actionAt and setActiveAction.
// Separators and disabled items are never highlighted or chosen.
class MenuOnLayer : public wayland::PopupContent {
  public:
    explicit MenuOnLayer(QMenu& menu) : menu_(menu) {}

    // The item chosen, once the popup has closed for it; null when dismissed.
    QAction* Chosen() const { return chosen_; }

    void Paint(std::uint32_t* pixels, int width, int height, int stride, int scale) override;
    bool Hover(int x, int y) override;
    bool Release(int x, int y) override;
    bool Press(Key key) override;

  private:
    static QAction* Choosable(QAction* action);
    void Step(int direction);

    QMenu& menu_;
    QAction* chosen_ = nullptr;
};

// Shows menu at point (the desktop's global coordinates) and returns when it closes, with
// *chosen the item chosen or null. False when it cannot be shown so (not Wayland, or a
// compositor without the layer shell): nothing was shown. A call while one is open closes it.
bool ExecOnLayer(QMenu& menu, QPoint point, QAction** chosen);

}  // namespace zephra::platform::qt
