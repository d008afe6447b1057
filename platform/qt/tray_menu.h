// Between the tray and the popup menu: a host that draws the tray menu itself is handed the
// items of the menu the window would show at the cursor.
#pragma once

class QMenu;

namespace zephra::platform::qt {

// While set, TrackPopupMenu fills this menu (its items then post WM_COMMAND to the owner)
// instead of showing one. User-interface thread only.
void CaptureNextTrackedMenu(QMenu* target);

}  // namespace zephra::platform::qt
