/*
 * Fills one shell notification with the window, image and status text, then sends it under the
 * action's code.
 */
#include "tray/tray_icon.h"

#include <algorithm>
#include <string>

#include "core/status_display.h"
#include "platform/tray.h"
#include "tray/main_window.h"

namespace zephra {

void UpdateTrayIcon(TrayAction action, int iconId) {
    UpdateTrayIcon(TheRecords(), action, iconId);
}

void UpdateTrayIcon(MonitorRecords& records, TrayAction action, int iconId) {
    platform::NotifyIconData data;
    data.window = MainWindow();
    data.id = kTrayIconId;
    // Only Add sets the callback message; without NIF_MESSAGE the shell leaves the one already
    // set.
    if (action == TrayAction::Add) {
        data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.callbackMessage = WM_USER;
    } else {
        data.flags = NIF_ICON | NIF_TIP;
    }
    data.iconResource = iconId;
    std::string tip;
    {
        RecordsLock guard(records.lock);
        tip = BuildStatusText(records.state);
    }
    // Keeps a place for the closing null: with a size of 64, a 100-character text is cut to 63.
    const std::size_t length = std::min(tip.size(), platform::kTrayTipSize - 1);
    std::copy_n(tip.begin(), length, data.tip);
    data.tip[length] = '\0';
    platform::NotifyTrayIcon(static_cast<DWORD>(action), data);
}

}  // namespace zephra
