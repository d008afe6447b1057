// The about box: the program's icon, name and version, and what the tray icon shows.
#pragma once

#include "platform/dialog.h"

namespace zephra {

class CAboutDialog : public platform::CDialog {
  public:
    CAboutDialog();

  protected:
    // Nothing to exchange: the box only shows its template.
    void DoDataExchange(platform::CDataExchange* pDX) override;
};

}  // namespace zephra
