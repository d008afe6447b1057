#include "tray/tray_icon.h"

#include <algorithm>

#include "platform/tray.h"
#include "tray/main_window.h"

namespace zephra {

void UpdateTrayIcon(TrayAction action, int iconId) {
    UpdateTrayIcon(TheRecords(), action, iconId);
}

void UpdateTrayIcon(MonitorRecords& records, TrayAction action, int iconId) {
    StatusText tip;
    {
        RecordsLock guard(records.lock);
        tip = BuildStatusText(records.state);
    }
    UpdateTrayIcon(action, iconId, tip);
}

void UpdateTrayIcon(TrayAction action, int iconId, const StatusText& tip) {
    platform::NotifyIconData data;
    data.window = MainWindow();
    data.id = kTrayIconId;
    if (action == TrayAction::Add) {
        data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.callbackMessage = WM_USER;
    } else {
        data.flags = NIF_ICON | NIF_TIP;
    }
    data.iconResource = iconId;
    // The text was cut to the tooltip's size where it was built; its zero comes with it.
    static_assert(kMaxStatusText < platform::kTrayTipSize);
    std::copy_n(tip.CStr(), tip.Size() + 1, data.tip);
    platform::NotifyTrayIcon(static_cast<DWORD>(action), data);
}

}  // namespace zephra
