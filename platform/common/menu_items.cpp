// A popup menu's items, kept in order until the backend shows the menu.
#include "platform/menu.h"

namespace zephra::platform {

BOOL CMenu::CreatePopupMenu() {
    // A menu that already exists keeps its items; DestroyMenu has to come before another create.
    if (created_) {
        return FALSE;
    }
    created_ = true;
    items_.clear();
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, const char* text) {
    if (!created_) {
        return FALSE;
    }
    // A separator drops any id and text it was given.
    Item item{flags, (flags & MF_SEPARATOR) != 0 ? 0 : id,
              (flags & MF_SEPARATOR) != 0 || text == nullptr ? std::string() : std::string(text)};
    // The position counts only with MF_BYPOSITION. With three items, position 1 inserts before the
    // second, while 3 or more appends, which also keeps the iterator below in range.
    const bool append = (flags & MF_BYPOSITION) == 0 || position == static_cast<UINT>(-1) ||
                        position >= items_.size();
    if (append) {
        items_.push_back(std::move(item));
    } else {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    }
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!created_) {
        return FALSE;
    }
    created_ = false;
    items_.clear();
    return TRUE;
}

}  // namespace zephra::platform
