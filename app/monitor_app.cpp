#include "app/monitor_app.h"

#include <string>

#include "app/about_dialog.h"
#include "app/build_config.h"

#include "core/status_display.h"
#include "platform/http.h"
#include "platform/instance.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "polling/data_server.h"
#include "polling/poll_cycle.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "tray/main_frame.h"
#include "tray/main_window.h"
#include "tray/tray_alert_outputs.h"
#include "tray/tray_icon.h"

namespace zephra {

namespace {

DataServer BuiltInDataServer() {
    // The build has checked the text's form.
    return ParseDataServer(TheBuildConfig().dataServer).value_or(DataServer{});
}

}  // namespace

// The process's static objects, constructed in this order and destroyed in the opposite one:
// the internet session, the poll cycle that uses it, then the application object.
platform::CInternetSession internetSession("Zephra", 1, platform::kInternetOpenTypePreconfig);
PollCycle pollCycle(TheRecords(), internetSession, MainWindowTimers(), TheAlertOutputs(),
                    platform::ScratchFilePath(), BuiltInDataServer().host, BuiltInDataServer().port,
                    TheBuildConfig().pollIntervalMs);
CMonitorApp theApp;

BEGIN_MESSAGE_MAP(CMonitorApp, platform::CWinApp)
ON_COMMAND(res::kIdAppAbout, OnAppAbout)
END_MESSAGE_MAP()

CMonitorApp::CMonitorApp() {
    MonitorRecords& records = TheRecords();
    {
        RecordsLock guard(records.lock);
        AssignDefaultSettings(records.settings);
    }
    LoadSettings();
    RecordsLock guard(records.lock);
    records.state.flashing = false;
}

CMonitorApp::~CMonitorApp() = default;

BOOL CMonitorApp::InitInstance() {
    // A second copy for the same user and display would show a second icon and poll twice:
    // it leaves the first alone and ends at once.
    if (!platform::ClaimOnlyInstance()) {
        return FALSE;
    }
    auto* frame = new CMainFrame(*this, std::string(TheBuildConfig().dataServer));
    m_pMainWnd = frame;
    SetMainWindow(frame);
    frame->LoadFrame(res::kIdrMainFrame, WS_OVERLAPPEDWINDOW, nullptr, nullptr);

    UpdateTrayIcon(TrayAction::Add, kStartupIcon);

    if (!OpenConnection()) {
        platform::AfxMessageBox("Could not connect to server.");
        UpdateTrayIcon(TrayAction::Delete, kStartupIcon);
        return FALSE;
    }

    StartPoll();

    frame->ShowWindow(SW_HIDE);
    frame->UpdateWindow();
    return TRUE;
}

void CMonitorApp::LoadSettings() {
    zephra::LoadSettings(TheRecords());
}

SaveOutcome CMonitorApp::SaveSettings() {
    return zephra::SaveSettings(TheRecords());
}

bool CMonitorApp::OpenConnection() {
    return pollCycle.OpenConnection();
}

void CMonitorApp::StartPoll() {
    pollCycle.StartPoll();
}

void CMonitorApp::ShutDownMonitor() {
    UpdateTrayIcon(TrayAction::Delete, 0);
    pollCycle.CloseConnection();
}

void CMonitorApp::OnAppAbout() {
    if (platform::CDialog* open = platform::CDialog::FindRunning(res::kIddAboutBox)) {
        open->BringToFront();
        return;
    }
    CAboutDialog about;
    about.DoModal();
}

}  // namespace zephra
