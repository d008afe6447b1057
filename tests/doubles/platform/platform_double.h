// A test double of the whole platform layer: windows whose posted messages wait for Pump(),
// timers that fire only when a test says so, and a record of everything the program asked of
// the tray, the menus, the message boxes, the shell, the sound, the HTTP layer and the registry.
//
// Events are kept in one ordered list, as short texts, so that a test can check the order in
// which things happened across all parts. Events issued from a thread other than the one that
// called ResetPlatformDouble() carry the prefix "worker: ".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/afx.h"
#include "platform/menu.h"
#include "platform/tray.h"

namespace zephra::test {

struct TrayCall {
    DWORD action;
    platform::CWnd* window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    int iconResource;
    std::string tip;
};

struct TrackedMenu {
    std::vector<platform::CMenu::Item> items;
    UINT flags;
    int x;
    int y;
    platform::CWnd* owner;
};

// Forgets everything recorded and scripted; the calling thread becomes the user-interface
// thread. Windows and the messages posted to them stay as they are.
void ResetPlatformDouble();

std::vector<std::string> Events();
// The events from the user-interface thread only, in order.
std::vector<std::string> UiEvents();
std::vector<TrayCall> TrayCalls();
std::vector<TrackedMenu> TrackedMenus();
std::vector<std::string> OpenedUrls();
std::vector<std::string> MessageBoxes();  // "caption: text"

// Waits until an event equal to this one has been recorded; false after the timeout, which
// only keeps a broken program from hanging the test.
bool WaitForEvent(const std::string& event,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Delivers the posted messages, in order, on the calling thread, including those that the
// delivered ones post.
void Pump();
// Sends WM_TIMER for the id when the window has that timer set; false when it has not.
bool FireTimer(platform::CWnd& window, unsigned id);
bool TimerSet(platform::CWnd& window, unsigned id);
// Whether ShowWindow was last asked to show the window.
bool ShownOnScreen(platform::CWnd& window);

// What the next TrackPopupMenu does: choose the item with this id, or be dismissed.
void ChooseFromNextMenu(std::optional<UINT> id);
void SetCursorPosition(POINT point);
// While set, GetHttpConnection gives no connection.
void RefuseHttpConnections(bool refuse);
// While a body is set, every request is answered 200 with it, each Read handing out as many of
// its bytes as it asks for ("http read MAX gave COUNT"); unset, every exchange fails at once.
void AnswerHttpRequests(std::optional<std::string> body);
// Empties the settings key.
void ClearRegistry();
// While set, opening the key for writing fails with this status, as a full disk or a key the
// user may only read does; 0 lets writes through again. ClearRegistry() lets them through too.
void FailRegistryWrites(std::int32_t status);
// While set, ClaimOnlyInstance finds another copy holding the claim.
void SetOtherCopyRunning(bool running);
// What WhySoundCannotPlay answers; empty: sounds play.
void SetSoundProblem(std::string why);

}  // namespace zephra::test
