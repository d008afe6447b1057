// The one operation that adds, changes and removes the tray icon.
#pragma once

#include "core/monitor_state.h"

namespace zephra {

// The shell's own codes, passed on unchanged.
enum class TrayAction { Add = 0, Modify = 1, Delete = 2 };

// The icon's id next to the main window; the same in every call, whatever image shows.
inline constexpr unsigned kTrayIconId = 131;

// Image and tooltip together: the icon group iconId (0 or unknown: no image) and the status
// text built afresh from the records, under their lock. Any thread.
void UpdateTrayIcon(TrayAction action, int iconId);
void UpdateTrayIcon(MonitorRecords& records, TrayAction action, int iconId);

}  // namespace zephra
