// The application object: start-up, the operations the main window reaches through the
// current-application accessor, and shut-down.
#pragma once

#include "platform/afx.h"
#include "settings/settings_store.h"
#include "tray/monitor_commands.h"

namespace zephra {

class CMonitorApp : public platform::CWinApp, public MonitorCommands {
  public:
    // Defaults, then the stored settings over them, then the flash cleared.
    CMonitorApp();
    ~CMonitorApp() override;

    BOOL InitInstance() override;

    void LoadSettings();
    SaveOutcome SaveSettings();
    bool OpenConnection();
    void StartPoll() override;
    void ShutDownMonitor() override;

  protected:
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

}  // namespace zephra
