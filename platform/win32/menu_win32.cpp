// Popup menus on Win32: the items kept so far become a real menu for the time it is shown.
#include "platform/menu.h"
#include "platform/win32/win32_backend.h"

namespace zephra::platform {

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const void* /*excludeRect*/) {
    HWND hwnd = win32::HandleOf(owner);
    if (!created_ || hwnd == nullptr) {
        return FALSE;
    }
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) {
        return FALSE;
    }
    const auto end = static_cast<UINT>(-1);
    for (const Item& item : items_) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            ::InsertMenuA(menu, end, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            ::InsertMenuA(
                menu, end,
                MF_BYPOSITION | MF_STRING | (item.flags & ~static_cast<UINT>(MF_BYPOSITION)),
                item.id, item.text.c_str());
        }
    }
    // The chosen item reaches the owner as WM_COMMAND by itself.
    const BOOL result = ::TrackPopupMenu(menu, flags, x, y, 0, hwnd, nullptr);
    ::DestroyMenu(menu);
    return result;
}

BOOL CursorPosition(POINT* point) {
    return point != nullptr ? ::GetCursorPos(point) : FALSE;
}

}  // namespace zephra::platform
