// The tray, menus, message boxes, shell, sound and files of the double: recorded, never shown.
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "dialog_double.h"
#include "double_state.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/tray.h"

namespace zephra::platform {

using test::detail::RecordLocked;
using test::detail::State;

namespace {

const char* ActionName(DWORD action) {
    switch (action) {
        case NIM_ADD:
            return "add";
        case NIM_MODIFY:
            return "modify";
        case NIM_DELETE:
            return "delete";
        default:
            return "unknown";
    }
}

}  // namespace

BOOL NotifyTrayIcon(DWORD action, const NotifyIconData& data) {
    std::lock_guard lock(State().mutex);
    State().trayCalls.push_back({action, data.window, data.id, data.flags, data.callbackMessage,
                                 data.iconResource, std::string(data.tip)});
    RecordLocked(State(), std::string("tray ") + ActionName(action) + " " +
                              std::to_string(data.id) + " icon " +
                              std::to_string(data.iconResource) + " \"" + data.tip + "\"");
    return TRUE;
}

bool ClaimOnlyInstance() {
    std::lock_guard lock(State().mutex);
    if (State().otherCopyRunning) {
        RecordLocked(State(), "another copy holds the claim");
        return false;
    }
    return true;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const void* /*excludeRect*/) {
    std::optional<UINT> choice;
    {
        std::lock_guard lock(State().mutex);
        State().menus.push_back({items_, flags, x, y, owner});
        RecordLocked(State(), "track menu");
        choice.swap(State().menuChoice);
    }
    // As on Windows, the chosen command is posted to the owner, not sent.
    if (choice && owner != nullptr) {
        owner->PostMessage(WM_COMMAND, *choice, 0);
    }
    return TRUE;
}

BOOL CursorPosition(POINT* point) {
    std::lock_guard lock(State().mutex);
    *point = State().cursor;
    return TRUE;
}

void MessageBoxOk(const std::string& text, const std::string& caption) {
    std::lock_guard lock(State().mutex);
    State().boxes.push_back(caption + ": " + text);
    RecordLocked(State(), "message box " + caption + ": " + text);
}

void AfxMessageBox(const std::string& text) {
    const CWinApp* app = AfxGetApp();
    MessageBoxOk(text, app != nullptr ? app->m_pszAppName : std::string("Zephra"));
}

}  // namespace zephra::platform

void zephra::test::detail::DoubleDialogs::ShowMessage(const std::string& text,
                                                      const std::string& caption) {
    platform::MessageBoxOk(text, caption);
}

namespace zephra::platform {

void OpenUrlInBrowser(const std::string& url) {
    std::lock_guard lock(State().mutex);
    State().urls.push_back(url);
    RecordLocked(State(), "open url " + url);
}

BOOL PlayWaveSound(const std::string& sound, DWORD flags) {
    std::lock_guard lock(State().mutex);
    RecordLocked(State(), "play sound " + sound + " flags " + std::to_string(flags));
    return TRUE;
}

std::string WhySoundCannotPlay() {
    std::lock_guard lock(State().mutex);
    return State().soundProblem;
}

std::string ScratchFilePath() {
    // Written only while the HTTP double answers; one for each test program that runs.
    return (std::filesystem::temp_directory_path() /
            ("zephra-platform-double-" + std::to_string(getpid()) + "-windlog.ini"))
        .string();
}

// Recorded, and written as asked: a test may read back what the poll kept.
bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    {
        std::lock_guard lock(State().mutex);
        RecordLocked(State(),
                     "replace file " + path + " with " + std::to_string(bytes.size()) + " bytes");
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace zephra::platform
