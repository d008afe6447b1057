// The hidden main window: owns the poll and flash timers, receives the tray icon's mouse
// notifications, shows the tray menu and opens the wind page.
#pragma once

#include <string>

#include "platform/afx.h"

namespace zephra {

// The wind page on the data server (host or host:port).
std::string WindPageUrl(const std::string& dataServer);

class CMainFrame : public platform::CFrameWnd {
  public:
    CMainFrame() = default;
    ~CMainFrame() override;

    void OpenWindPage();

  protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnOptions();
    LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);

    DECLARE_MESSAGE_MAP()
};

}  // namespace zephra
