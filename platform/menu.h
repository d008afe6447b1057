// Popup menus and the cursor position.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace zephra::platform {

class CWnd;

class CMenu {
  public:
    struct Item {
        UINT flags;
        UINT_PTR id;
        std::string text;
    };

    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu() { DestroyMenu(); }

    BOOL CreatePopupMenu();
    // position -1 with MF_BYPOSITION appends.
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    // Shows the menu at (x, y) and returns when an item was chosen or the menu dismissed; the
    // chosen item reaches owner as WM_COMMAND with its id.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const void* excludeRect = nullptr);
    BOOL DestroyMenu();

    const std::vector<Item>& Items() const { return items_; }

  private:
    bool created_ = false;
    std::vector<Item> items_;
};

// The mouse cursor's position on the screen.
BOOL CursorPosition(POINT* point);

}  // namespace zephra::platform
