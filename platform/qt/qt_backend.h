// What the Qt backend's parts share: the user-interface thread and its helper object.
#pragma once

#include <QEvent>
#include <QObject>
#include <QRect>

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

// Set up and torn down by AfxWinMain around the message loop.
void StartTray();
void StopTray();
void StopSound();

}  // namespace zephra::platform::qt
