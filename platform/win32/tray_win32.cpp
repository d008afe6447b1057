// The notification-area icon through the shell itself. Each call fills a record of its own and
// loads the image afresh at the small-icon size, freeing it once the shell has its own copy.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/tray.h"
#include "platform/win32/win32_backend.h"

namespace zephra::platform {

namespace {

// The first version of the record, as the program has always sent it. Its size is the
// platform's own constant: 104 bytes on x86-64 (88 in a 32-bit build), the handles being wider.
constexpr DWORD kRecordSize = NOTIFYICONDATAA_V1_SIZE;

// What the icon last showed, so that it can be added again on a new taskbar.
struct ShownIcon {
    bool present = false;
    NotifyIconData added;  // the Add, with the image and the tip shown since
};

// Held across the shell call too, so that changes from the poll's worker and from the flash
// timer reach the taskbar in the order they were issued.
std::mutex shownLock;
ShownIcon shown;

HICON LoadSmallIcon(int iconResource) {
    if (iconResource <= 0 || iconResource > 0xFFFF) {
        return nullptr;
    }
    return static_cast<HICON>(::LoadImageA(
        ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconResource), IMAGE_ICON,
        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

BOOL SendToShell(DWORD action, const NotifyIconData& data) {
    NOTIFYICONDATAA record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = kRecordSize;
    record.hWnd = win32::HandleOf(data.window);
    record.uID = data.id;
    record.uFlags = data.flags;
    record.uCallbackMessage = data.callbackMessage;
    HICON icon = LoadSmallIcon(data.iconResource);
    record.hIcon = icon;
    static_assert(sizeof record.szTip >= kTrayTipSize);
    std::memcpy(record.szTip, data.tip, kTrayTipSize);
    const BOOL result = ::Shell_NotifyIconA(action, &record);
    if (icon != nullptr) {
        ::DestroyIcon(icon);
    }
    return result;
}

bool Matches(const NotifyIconData& a, const NotifyIconData& b) {
    return a.window == b.window && a.id == b.id;
}

}  // namespace

BOOL NotifyTrayIcon(DWORD action, const NotifyIconData& data) {
    std::lock_guard lock(shownLock);
    switch (action) {
        case NIM_ADD:
            // Kept even when the shell refuses it (no taskbar yet): a new taskbar adds it again.
            shown.present = true;
            shown.added = data;
            break;
        case NIM_MODIFY:
            // After a Delete the icon is gone for good: nothing may bring it back.
            if (!shown.present || !Matches(shown.added, data)) {
                return FALSE;
            }
            if ((data.flags & NIF_ICON) != 0) {
                shown.added.iconResource = data.iconResource;
            }
            if ((data.flags & NIF_TIP) != 0) {
                std::memcpy(shown.added.tip, data.tip, kTrayTipSize);
            }
            break;
        case NIM_DELETE:
            if (!shown.present || !Matches(shown.added, data)) {
                return FALSE;
            }
            shown.present = false;
            break;
        default:
            return FALSE;
    }
    return SendToShell(action, data);
}

namespace win32 {

void AddTrayIconAgain() {
    std::lock_guard lock(shownLock);
    if (shown.present) {
        SendToShell(NIM_ADD, shown.added);
    }
}

}  // namespace win32

}  // namespace zephra::platform
