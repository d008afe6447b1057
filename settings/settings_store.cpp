/*
 * Keeps the monitor's settings in the current user's registry, driven by one table that pairs each
 * value name with a member of MonitorSettings. Loading and saving walk the same table, so a new
 * setting of either kind needs only a new row. Both hold the records' lock just for copying in
 * memory and do the registry work outside it. A value that cannot be read leaves its setting
 * unchanged, while a save stops at the first failure and returns the reason.
 */
#include "settings/settings_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace zephra {
namespace {

using platform::RegKey;

// A stored value and the setting it holds: a number or a text.
struct StoredSetting {
    // Exactly one of the two member pointers is set in each row. Load and save test only number
    // and take text for granted when it is null.
    const char* name;
    std::int32_t MonitorSettings::*number;
    std::string MonitorSettings::*text;
};

// The order in which the values are always read and written.
constexpr std::array<StoredSetting, 9> kStoredSettings{{
    {"PlaySound", &MonitorSettings::PlaySound, nullptr},
    {"CheckOldData", &MonitorSettings::CheckOldData, nullptr},
    {"FlashSpeed", &MonitorSettings::FlashSpeed, nullptr},
    {"FlashLimit", &MonitorSettings::FlashLimit, nullptr},
    {"OldDataLimit", &MonitorSettings::OldDataLimit, nullptr},
    {"SoundFileToPlay", nullptr, &MonitorSettings::SoundFileToPlay},
    {"SoundLimit", &MonitorSettings::SoundLimit, nullptr},
    {"TypeOfSound", &MonitorSettings::TypeOfSound, nullptr},
    {"PreconfiguredSound", nullptr, &MonitorSettings::PreconfiguredSound},
}};

// What a load found for one setting; nothing when its value could not be taken.
struct LoadedValue {
    std::optional<std::int32_t> number;
    std::optional<std::string> text;
};

// Takes only a DWORD of exactly four bytes. size goes in as the room in data and comes back as the
// length found.
std::optional<std::int32_t> QueryNumber(RegKey key, const char* name) {
    unsigned char data[4] = {};
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    if (platform::QueryRegistryValue(key, name, &type, data, &size) != platform::kErrorSuccess ||
        type != platform::kRegDword || size != sizeof data) {
        return std::nullopt;
    }
    // Lowest byte first, whatever the machine's own order: 2C 01 00 00 gives 0x12C, which is 300.
    // The bytes are widened to unsigned before the shift, as a high byte of 0x80 or more would not
    // fit a signed int.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
}

std::optional<std::string> QueryText(RegKey key, const char* name) {
    char buffer[kSettingTextBufferSize];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    if (platform::QueryRegistryValue(key, name, &type, buffer, &size) != platform::kErrorSuccess ||
        type != platform::kRegSz) {
        return std::nullopt;
    }
    std::string_view text(buffer, size);
    // A registry string may come without its closing zero; find then gives npos and substr keeps
    // the whole text.
    text = text.substr(0, text.find('\0'));
    return std::string(text.substr(0, kMaxSettingText));
}

// The reverse of QueryNumber: 300 is stored as 2C 01 00 00, and a negative number keeps its bit
// pattern.
platform::RegStatus SetNumber(RegKey key, const char* name, std::int32_t number) {
    const auto bits = static_cast<std::uint32_t>(number);
    const unsigned char data[4] = {static_cast<unsigned char>(bits & 0xFF),
                                   static_cast<unsigned char>((bits >> 8) & 0xFF),
                                   static_cast<unsigned char>((bits >> 16) & 0xFF),
                                   static_cast<unsigned char>((bits >> 24) & 0xFF)};
    return platform::SetRegistryValue(key, name, platform::kRegDword, data, sizeof data);
}

// The text up to its first zero byte and at most 259 characters, and the zero.
platform::RegStatus SetText(RegKey key, const char* name, std::string_view text) {
    text = text.substr(0, text.find('\0')).substr(0, kMaxSettingText);
    // The buffer must be at least one larger than kMaxSettingText, because the zero goes right
    // behind the longest text.
    char buffer[kSettingTextBufferSize];
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    // The stored size counts the zero: "Alarm" takes 6 bytes, an empty text 1.
    return platform::SetRegistryValue(key, name, platform::kRegSz, buffer,
                                      static_cast<std::uint32_t>(text.size() + 1));
}

SaveOutcome Failed(platform::RegStatus status) {
    return {false, platform::DescribeRegistryFailure(status)};
}

}  // namespace

// When the key cannot be opened, as before the first save, the settings stay as they are.
void LoadSettings(MonitorRecords& records) {
    RegKey key = nullptr;
    if (platform::OpenRegistryKey(platform::RegRoot::CurrentUser, kSettingsKey, platform::kKeyRead,
                                  &key) != platform::kErrorSuccess) {
        return;
    }
    // Gathered without the lock, so that nobody waits for it during the registry calls.
    std::array<LoadedValue, kStoredSettings.size()> loaded;
    for (std::size_t i = 0; i < kStoredSettings.size(); ++i) {
        const StoredSetting& setting = kStoredSettings[i];
        if (setting.number != nullptr) {
            loaded[i].number = QueryNumber(key, setting.name);
        } else {
            loaded[i].text = QueryText(key, setting.name);
        }
    }
    platform::CloseRegistryKey(key);

    // All at once, so that a poll never sees half of a load.
    const RecordsLock lock(records.lock);
    for (std::size_t i = 0; i < kStoredSettings.size(); ++i) {
        const StoredSetting& setting = kStoredSettings[i];
        // A row fills at most the optional of its own kind, so the member pointer used here is
        // never null. With both empty the setting keeps its value.
        if (loaded[i].number) {
            records.settings.*setting.number = *loaded[i].number;
        } else if (loaded[i].text) {
            records.settings.*setting.text = std::move(*loaded[i].text);
        }
    }
}

SaveOutcome SaveSettings(MonitorRecords& records) {
    RegKey key = nullptr;
    if (const platform::RegStatus opened = platform::OpenRegistryKey(
            platform::RegRoot::CurrentUser, kSettingsKey, platform::kKeyWrite, &key);
        opened != platform::kErrorSuccess) {
        return Failed(opened);
    }
    // Works on a copy, so that the values written belong together even if the records change
    // meanwhile.
    MonitorSettings settings;
    {
        const RecordsLock lock(records.lock);
        settings = records.settings;
    }
    for (const StoredSetting& setting : kStoredSettings) {
        const platform::RegStatus set = setting.number != nullptr
                                            ? SetNumber(key, setting.name, settings.*setting.number)
                                            : SetText(key, setting.name, settings.*setting.text);
        // Rows already written stay written: a failure at SoundLimit leaves the six values before
        // it stored.
        if (set != platform::kErrorSuccess) {
            // Told before the close, whose own failure could put other words in its place.
            SaveOutcome outcome = Failed(set);
            platform::CloseRegistryKey(key);
            return outcome;
        }
    }
    // A failed close counts as a failed save, even though each value was accepted.
    if (const platform::RegStatus closed = platform::CloseRegistryKey(key);
        closed != platform::kErrorSuccess) {
        return Failed(closed);
    }
    return {};
}

}  // namespace zephra
