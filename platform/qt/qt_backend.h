// What the Qt backend's parts share: the user-interface thread and its helper object.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QRect>

class QMenu;

namespace zephra::platform::qt {

// True on the thread that runs the message loop (once the application machinery exists).
bool OnUiThread();

// An object living on the user-interface thread, for queued invocations; null before
// AfxWinMain has started the machinery or after it has ended.
QObject* UiObject();

// Event types of our own.
inline const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 1);
inline const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::User + 2);

// Where the tray host shows our icon, on the desktop; empty while it shows none.
QRect TrayIconGeometry();

// Lives while the QApplication is made: if Qt finds no usable platform plugin, the process ends
// with one line on standard error and exit code 1 instead of Qt's abort; otherwise Qt's messages
// of the while go out when it ends.
class DisplayOpening {
  public:
    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;
};

// Set up and torn down by AfxWinMain around the message loop.
void StartTray();
void StopTray();
void StopSound();

// Between the tray and the popup menu: a host that draws the tray menu itself is handed the
// items of the menu the window would show at the cursor. While set, TrackPopupMenu fills this
// menu (its items then post WM_COMMAND to the owner) instead of showing one. User-interface
// thread only.
void CaptureNextTrackedMenu(QMenu* target);

// Where a tray host that asked for the menu says the pointer is. On Wayland no client learns
// the pointer's place on the desktop, so the menu opens there.
void NoteHostPointer(QPoint point);

}  // namespace zephra::platform::qt
