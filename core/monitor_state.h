// The monitor's two records, their one lock, and the operations that belong to the state.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zephra {

// Two minutes from the end of one poll to the start of the next. A constant, not a setting;
// only the end-to-end test applets are built with a shorter one.
inline constexpr std::uint32_t kPollInterval = 120000;

// Texts of a reading live in 20-byte buffers: at most 19 characters and the zero.
inline constexpr std::size_t kReadingTextSize = 20;

struct WindState {
    std::int32_t speed = -1;  // -1: no current reading
    std::int32_t gust = 0;
    std::int32_t peakGust = 0;
    char direction[kReadingTextSize] = {};
    char date[kReadingTextSize] = {};
    char time[kReadingTextSize] = {};
    char peakGustTime[kReadingTextSize] = {};
    std::int32_t lastSpeed = -1;  // the speed the latest MoveReadingAside took out of speed
    bool flashing = false;        // a poll started FlashTimer and nothing stopped it since
    bool flashPhase = false;      // the blank icon is showing
};

// Field names are the names of the stored values.
struct MonitorSettings {
    std::int32_t CheckOldData = 1;
    std::int32_t FlashSpeed = 1;
    std::int32_t PlaySound = 1;
    std::int32_t FlashLimit = 20;
    std::int32_t OldDataLimit = 15;  // minutes
    std::int32_t SoundLimit = 17;
    std::int32_t TypeOfSound = 0;  // 0: built-in sound by name; anything else: wave file
    std::string SoundFileToPlay;
    std::string PreconfiguredSound = "Alarm";
};

// Text settings hold at most this many characters (the store's 260-byte buffers).
inline constexpr std::size_t kMaxSettingText = 259;

// The defaults that the application object assigns before loading the stored settings.
// TypeOfSound is left as it is: a record starts with 0 there (the built-in sound), which is the
// default already.
void AssignDefaultSettings(MonitorSettings& settings);

// The two records and the one lock that serialises every access to them. An ordinary lock: no
// one takes it twice, since the rules hand their outputs the icon and the tooltip they need.
struct MonitorRecords {
    std::mutex lock;
    WindState state;
    MonitorSettings settings;
};

using RecordsLock = std::lock_guard<std::mutex>;

// The process-wide records. Everything else takes the records it works on as a parameter.
MonitorRecords& TheRecords();

// lastSpeed takes speed, then speed becomes -1; the texts and gusts stay.
void MoveReadingAside(WindState& state);

// Copies text into a reading buffer, cut after its 19th character.
void StoreReadingText(char (&buffer)[kReadingTextSize], std::string_view text);

}  // namespace zephra
