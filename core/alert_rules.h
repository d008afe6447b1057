// Flash and sound alerts for strong wind, and the cap of the stored speed.
#pragma once

#include <cstdint>
#include <string>

#include "core/monitor_state.h"
#include "core/status_display.h"

namespace zephra {

inline constexpr unsigned kFlashTimerId = 2;
inline constexpr unsigned kFlashPeriodMs = 1000;
// The highest speed shown as its number, and the top of the flash and sound limits; every speed
// above it is stored as kSpeedCap.
inline constexpr std::int32_t kHighestNumberedSpeed = 40;
inline constexpr std::int32_t kSpeedCap = kHighestNumberedSpeed + 1;

// The platform's sound flags, as the sound output receives them.
inline constexpr std::uint32_t kSoundAsync = 0x0001;
inline constexpr std::uint32_t kSoundFilename = 0x00020000;
inline constexpr std::uint32_t kSoundResource = 0x00040004;
inline constexpr std::uint32_t kBuiltInSoundFlags = kSoundResource | kSoundAsync;  // 0x40005
inline constexpr std::uint32_t kWaveFileFlags = kSoundFilename | kSoundAsync;      // 0x20001

// The three outputs of the rules. Implementations must return promptly, never wait for the
// user-interface thread and never take the records' lock: the rules call them with it held,
// from any thread, and hand them all they need.
class AlertOutputs {
  public:
    virtual ~AlertOutputs() = default;
    // Show an icon in the tray with the tooltip built from the state at that moment (a Modify
    // of the tray icon).
    virtual void ShowTrayIcon(int iconId, const StatusText& tip) = 0;
    // FlashTimer on the main window, 1000 ms; starting it while it runs restarts its period.
    virtual void StartFlashTimer() = 0;
    virtual void StopFlashTimer() = 0;
    // A built-in sound by name or a wave file by path, with the platform's flags.
    virtual void PlayAlertSound(const std::string& soundNameOrPath, std::uint32_t flags) = 0;
};

// The end of every poll: flash start and stop, sound, cap, tray. Takes the lock.
void EvaluateAlerts(MonitorRecords& records, AlertOutputs& outputs);

// Every FlashTimer tick. Takes the lock.
void ToggleFlash(MonitorRecords& records, AlertOutputs& outputs);
// The same; the caller holds the lock.
void ToggleFlash(WindState& state, AlertOutputs& outputs);

// After the options dialog stored new settings. Takes the lock.
void ApplyFlashSetting(MonitorRecords& records, AlertOutputs& outputs);

// Ends the flash; the caller holds the lock.
void StopFlash(WindState& state, AlertOutputs& outputs);

}  // namespace zephra
