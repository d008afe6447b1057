// What the Win32 backend's parts share.
#pragma once

#include "platform/afx.h"

namespace zephra::platform::win32 {

// The window's handle; null when it has none (yet, or any more). Any thread.
HWND HandleOf(const CWnd* window);

// The message the shell broadcasts when a new taskbar has started.
UINT TaskbarCreatedMessage();

// Puts the tray icon back after a new taskbar has started, as it was last shown.
void AddTrayIconAgain();

}  // namespace zephra::platform::win32
