// The process-wide reference to the main window, which start-up sets before the tray icon is
// added. The tray record and the timers of the poll and the alert rules reach the window here.
#pragma once

#include "platform/afx.h"
#include "platform/timers.h"

namespace zephra {

platform::CWnd* MainWindow();
void SetMainWindow(platform::CWnd* window);

// The main window's timers, from any thread; nothing happens while there is no main window.
platform::TimerOwner& MainWindowTimers();

}  // namespace zephra
