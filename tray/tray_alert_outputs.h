// Where the alert rules' outputs go in the running program: the tray icon, the main window's
// FlashTimer and the sound output.
#pragma once

#include "core/alert_rules.h"
#include "tray/flash_gate.h"

namespace zephra {

class TrayAlertOutputs : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& tip) override;
    void StartFlashTimer() override;
    void StopFlashTimer() override;
    void PlayAlertSound(const std::string& soundNameOrPath, std::uint32_t flags) override;
};

// The process-wide instance, behind the gate that FlashTimer's ticks go through.
FlashGate& TheAlertOutputs();

}  // namespace zephra
