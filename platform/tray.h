// The notification-area icon: add, change and remove one icon known by its window and id.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace zephra::platform {

class CWnd;

// The tooltip holds 63 characters and the zero. A tip is always zero-terminated within it: the
// text is cut to that size where it is built, so the backends read it as it is.
inline constexpr std::size_t kTrayTipSize = 64;

// The window's handler of the callback message with WM_RBUTTONUP must do nothing but build the
// popup menu and track it: a backend whose tray host draws the menu itself (a StatusNotifierItem
// host) sends that message once at Add, on the user-interface thread, and keeps the menu that
// TrackPopupMenu is given in place of showing it.
struct NotifyIconData {
    CWnd* window = nullptr;    // receives the callback message
    UINT id = 0;               // with the window, names the icon
    UINT flags = 0;            // NIF_MESSAGE, NIF_ICON, NIF_TIP
    UINT callbackMessage = 0;  // posted with wParam = id, lParam = the mouse message
    int iconResource = 0;      // an icon group of the program's own; 0 or unknown: no image
    char tip[kTrayTipSize] = {};
};

// Any thread; never waits for the user-interface thread. The changes reach the tray in the
// order issued. The result says whether the request was accepted, not what the tray did.
BOOL NotifyTrayIcon(DWORD action, const NotifyIconData& data);

}  // namespace zephra::platform
