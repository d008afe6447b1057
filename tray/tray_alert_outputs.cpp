#include "tray/tray_alert_outputs.h"

#include "platform/sound.h"
#include "tray/main_window.h"
#include "tray/tray_icon.h"

namespace zephra {

void TrayAlertOutputs::ShowTrayIcon(int iconId, const StatusText& tip) {
    UpdateTrayIcon(TrayAction::Modify, iconId, tip);
}

void TrayAlertOutputs::StartFlashTimer() {
    MainWindowTimers().SetTimer(kFlashTimerId, kFlashPeriodMs);
}

void TrayAlertOutputs::StopFlashTimer() {
    MainWindowTimers().KillTimer(kFlashTimerId);
}

void TrayAlertOutputs::PlayAlertSound(const std::string& soundNameOrPath, std::uint32_t flags) {
    platform::PlayWaveSound(soundNameOrPath, flags);
}

FlashGate& TheAlertOutputs() {
    static TrayAlertOutputs outputs;
    // The gate holds a reference to outputs, so outputs must be declared first: statics are
    // destroyed in reverse order.
    static FlashGate gate(outputs);
    return gate;
}

}  // namespace zephra
