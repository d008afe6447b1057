#include "core/alert_rules.h"

#include "core/status_display.h"

namespace zephra {

namespace {

void ShowSpeedIcon(const WindState& state, AlertOutputs& outputs) {
    outputs.ShowTrayIcon(IconForSpeed(state.speed), BuildStatusText(state));
}

}  // namespace

void StopFlash(WindState& state, AlertOutputs& outputs) {
    outputs.StopFlashTimer();
    // Redrawn even when the flash was off: the blank icon may be showing.
    ShowSpeedIcon(state, outputs);
    state.flashPhase = false;
    state.flashing = false;
}

void EvaluateAlerts(MonitorRecords& records, AlertOutputs& outputs) {
    RecordsLock lock(records.lock);
    WindState& state = records.state;
    const MonitorSettings& settings = records.settings;

    // The decisions see the speed as this poll left it; the cap comes after them.
    if (settings.FlashSpeed != 0 && state.speed > settings.FlashLimit && !state.flashing) {
        outputs.StartFlashTimer();
        state.flashing = true;
    }
    // Not gated on FlashSpeed: with the alert off and the speed high, nothing changes.
    if (state.speed <= settings.FlashLimit) {
        StopFlash(state, outputs);
    }
    if (settings.PlaySound != 0 && state.speed > settings.SoundLimit) {
        if (settings.TypeOfSound == 0) {
            outputs.PlayAlertSound(settings.PreconfiguredSound, kBuiltInSoundFlags);
        } else {
            outputs.PlayAlertSound(settings.SoundFileToPlay, kWaveFileFlags);
        }
    }
    if (state.speed > kHighestNumberedSpeed) {
        state.speed = kSpeedCap;
    }
    // Every poll ends with the speed icon, whatever phase a running flash is in.
    ShowSpeedIcon(state, outputs);
}

void ToggleFlash(MonitorRecords& records, AlertOutputs& outputs) {
    RecordsLock lock(records.lock);
    ToggleFlash(records.state, outputs);
}

void ToggleFlash(WindState& state, AlertOutputs& outputs) {
    if (state.flashPhase) {
        ShowSpeedIcon(state, outputs);
        state.flashPhase = false;
    } else {
        outputs.ShowTrayIcon(kBlankIcon, BuildStatusText(state));
        state.flashPhase = true;
    }
}

void ApplyFlashSetting(MonitorRecords& records, AlertOutputs& outputs) {
    RecordsLock lock(records.lock);
    WindState& state = records.state;
    const MonitorSettings& settings = records.settings;
    // Restarts a running timer and leaves flashing alone, so the next poll above the limit
    // starts the timer once more and only then marks the flash as its own.
    if (settings.FlashSpeed != 0 && state.speed > settings.FlashLimit) {
        outputs.StartFlashTimer();
    } else {
        StopFlash(state, outputs);
    }
}

}  // namespace zephra
