// What the Win32 backend's parts share.
#pragma once

#include "platform/afx.h"

namespace zephra::platform {
class CDialog;
}  // namespace zephra::platform

namespace zephra::platform::win32 {

// The window's handle; null when it has none (yet, or any more). Any thread.
HWND HandleOf(const CWnd* window);

// The message the shell broadcasts when a new taskbar has started.
UINT TaskbarCreatedMessage();

// The icon group's image for the tray at that size: the 16-pixel image with every pixel
// repeated where the size is a whole multiple of 16, else the system's scaling of the nearest
// image. Null when there is no such group. The caller destroys it.
HICON LoadTrayImage(int iconResource, int width, int height);

// Reads again whether the taskbar is dark, and shows the icon anew if that changed.
void TaskbarColoursMayHaveChanged();

// Puts the tray icon back after a new taskbar has started, as it was last shown.
void AddTrayIconAgain();

// The window of a running dialog, for the windows it owns (the file dialog); null when it is
// not running.
HWND DialogHandleOf(const CDialog* dialog);

}  // namespace zephra::platform::win32
