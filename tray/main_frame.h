// The hidden main window: owns the poll and flash timers, receives the tray icon's mouse
// notifications, shows the tray menu and opens the wind page.
#pragma once

#include <string>
#include <utility>

#include "platform/afx.h"
#include "tray/monitor_commands.h"

namespace zephra {

// The wind page on the data server (host or host:port).
std::string WindPageUrl(const std::string& dataServer);

class CMainFrame : public platform::CFrameWnd {
  public:
    // dataServer: host or host:port of the station's web server, for the wind page.
    CMainFrame(MonitorCommands& commands, std::string dataServer)
        : commands_(commands), dataServer_(std::move(dataServer)) {}
    ~CMainFrame() override;

    void OpenWindPage();

  protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnOptions();
    LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);

    DECLARE_MESSAGE_MAP()

  private:
    MonitorCommands& commands_;
    std::string dataServer_;
};

}  // namespace zephra
