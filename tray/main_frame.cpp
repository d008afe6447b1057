/*
 * Turns window messages into the tray program's actions. Timer ticks either start a poll or go to
 * the alert outputs to flash the icon, while mouse messages from the icon open the wind page or a
 * popup menu. Menu choices for the wind page and the options come back to this same frame as
 * commands through the message map.
 */
#include "tray/main_frame.h"

#include <optional>

#include "core/alert_rules.h"
#include "platform/menu.h"
#include "platform/shell.h"
#include "polling/data_server.h"
#include "polling/poll_cycle.h"
#include "resources/resource_ids.h"
#include "settings/options_dialog.h"
#include "tray/main_window.h"
#include "tray/tray_alert_outputs.h"

namespace zephra {

std::string WindPageUrl(const std::string& dataServer) {
    std::string url = "http://";
    if (const std::optional<DataServer> server = ParseDataServer(dataServer)) {
        // An IPv6 address stands in brackets in an address, whether or not the build wrote them.
        const bool v6 = server->host.find(':') != std::string::npos;
        url.append(v6 ? "[" : "").append(server->host).append(v6 ? "]" : "");
        // Port 0 means no port is written: host "station" with port 8080 gives "station:8080",
        // with port 0 just "station".
        if (server->port != 0) {
            url.append(":").append(std::to_string(server->port));
        }
    } else {
        // Text that doesn't parse goes into the address unchanged.
        url.append(dataServer);
    }
    return url.append("/WX/wind.htm");
}

BEGIN_MESSAGE_MAP(CMainFrame, platform::CFrameWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_COMMAND(res::kIdViewWindPage, OpenWindPage)
ON_COMMAND(res::kIdOptions, OnOptions)
ON_MESSAGE(WM_USER, OnTrayNotify)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame() {
    // Clears the shared pointer only if it still refers to this frame, so another registered
    // window stays in place.
    if (MainWindow() == this) {
        SetMainWindow(nullptr);
    }
}

int CMainFrame::OnCreate(LPCREATESTRUCT createStruct) {
    if (CFrameWnd::OnCreate(createStruct) == -1) {
        return -1;
    }
    return 0;
}

void CMainFrame::OnTimer(UINT_PTR id) {
    if (id == kPollTimerId) {
        // One-shot: the end of each poll arms it again.
        KillTimer(kPollTimerId);
        commands_.StartPoll();
    } else if (id == kFlashTimerId) {
        TheAlertOutputs().OnTick(TheRecords());
    }
    CFrameWnd::OnTimer(id);
}

void CMainFrame::OnClose() {
    // Comes before the base handler, whose default is to destroy the window.
    commands_.ShutDownMonitor();
    CFrameWnd::OnClose();
}

void CMainFrame::OpenWindPage() {
    platform::OpenUrlInBrowser(WindPageUrl(dataServer_));
}

void CMainFrame::OnOptions() {
    // The tray menu still opens while the dialog runs: asking again brings it to the front.
    if (platform::CDialog* open = platform::CDialog::FindRunning(res::kIddOptions)) {
        open->BringToFront();
        return;
    }
    COptionsDialog dialog(TheRecords(), TheAlertOutputs());
    // Any result but OK starts no poll here.
    if (dialog.DoModal() == IDOK) {
        commands_.StartPoll();
    }
}

LRESULT CMainFrame::OnTrayNotify(WPARAM /*iconId*/, LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
        case WM_LBUTTONDBLCLK:
            OpenWindPage();
            break;
        case WM_RBUTTONUP: {
            platform::CMenu menu;
            menu.CreatePopupMenu();
            // Position -1 appends, so the menu shows its items in the order of these calls.
            const auto end = static_cast<UINT>(-1);
            menu.InsertMenu(end, MF_BYPOSITION, res::kIdAppAbout, "About Zephra");
            menu.InsertMenu(end, MF_BYPOSITION, res::kIdOptions, "Options...");
            menu.InsertMenu(end, MF_BYPOSITION, res::kIdViewWindPage, "View Velmar page");
            menu.InsertMenu(end, MF_BYPOSITION | MF_SEPARATOR);
            menu.InsertMenu(end, MF_BYPOSITION, res::kIdAppExit, "Exit");
            POINT cursor{};
            platform::CursorPosition(&cursor);
            // Without the foreground, the menu would stay open when the user clicks elsewhere.
            SetForegroundWindow();
            menu.TrackPopupMenu(TPM_RIGHTBUTTON, static_cast<int>(cursor.x),
                                static_cast<int>(cursor.y), this);
            // An empty message makes the menu's closing complete; otherwise the next one may
            // vanish as soon as it opens.
            PostMessage(WM_NULL);
            menu.DestroyMenu();
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace zephra
