// The one operation that adds, changes and removes the tray icon.
#pragma once

#include "core/monitor_state.h"
#include "core/status_display.h"

namespace zephra {

// The shell's own codes, passed on unchanged.
enum class TrayAction { Add = 0, Modify = 1, Delete = 2 };

// The icon's id next to the main window; the same in every call, whatever image shows.
inline constexpr unsigned kTrayIconId = 131;

// Image and tooltip together: the icon group iconId (0 or unknown: no image) and the tip as
// given. Any thread; takes no lock, so the rules call it with the records' lock held.
void UpdateTrayIcon(TrayAction action, int iconId, const StatusText& tip);
// The same with the status text built from the records, under their lock: for callers that do
// not hold it. The first uses the process-wide records.
void UpdateTrayIcon(TrayAction action, int iconId);
void UpdateTrayIcon(MonitorRecords& records, TrayAction action, int iconId);

}  // namespace zephra
