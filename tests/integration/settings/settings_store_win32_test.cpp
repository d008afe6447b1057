// LoadSettings and SaveSettings against Wine's real registry, checked there with the system's
// own calls.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "platform/win_types.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/listed_settings.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using namespace std::string_literals;
using testing::SameSettings;
using testing::SettingsForSeed;

// A value as the system holds it.
struct RawValue {
    DWORD type;
    std::string data;
    bool operator==(const RawValue&) const = default;
};

void PrintTo(const RawValue& value, std::ostream* out) {
    *out << "type " << value.type << " " << ::testing::PrintToString(value.data);
}

RawValue Dword(std::uint32_t number) {
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    }
    return {REG_DWORD, data};
}

RawValue Sz(const std::string& text) {
    return {REG_SZ, text + '\0'};
}

class SettingsStoreWin32Test : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }

    static MonitorSettings LoadIntoDefaults() {
        MonitorRecords records;
        LoadSettings(records);
        return records.settings;
    }

    // Every value of the key, read with the system's calls; nothing if there is no key.
    static std::map<std::string, RawValue> StoredValues(bool* keyExists = nullptr) {
        std::map<std::string, RawValue> values;
        HKEY key = nullptr;
        const bool exists =
            RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExists != nullptr) {
            *keyExists = exists;
        }
        if (!exists) {
            return values;
        }
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD nameSize = sizeof name;
            BYTE data[1024];
            DWORD dataSize = sizeof data;
            DWORD type = 0;
            if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
                ERROR_SUCCESS) {
                break;
            }
            values[std::string(name, nameSize)] = {
                type, std::string(reinterpret_cast<const char*>(data), dataSize)};
        }
        RegCloseKey(key);
        return values;
    }

    static void Store(const char* name, const RawValue& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name, 0, value.type,
                                 reinterpret_cast<const BYTE*>(value.data.data()),
                                 static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(SettingsStoreWin32Test, FirstStartKeepsTheDefaultsAndLeavesAnEmptyKey) {
    bool keyExists = true;
    StoredValues(&keyExists);
    ASSERT_FALSE(keyExists);

    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), MonitorSettings{}));

    EXPECT_TRUE(StoredValues(&keyExists).empty());
    EXPECT_TRUE(keyExists);
}

TEST_F(SettingsStoreWin32Test, SaveWritesNineNamedValuesOfTheirTypesAndLoadRestoresThem) {
    MonitorRecords records;
    records.settings = testing::ListedSettings();

    SaveSettings(records);

    const std::map<std::string, RawValue> expected{
        {"PlaySound", Dword(1)},        {"CheckOldData", Dword(0)},
        {"FlashSpeed", Dword(1)},       {"FlashLimit", Dword(0xFFFFFFF9u)},
        {"OldDataLimit", Dword(10000)}, {"SoundFileToPlay", Sz("C:\\My Sounds\\gale.wav")},
        {"SoundLimit", Dword(301)},     {"TypeOfSound", Dword(401)},
        {"PreconfiguredSound", Sz("")},
    };
    EXPECT_EQ(StoredValues(), expected);
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), records.settings));

    // A second save replaces every value, and each setting comes back from its own.
    records.settings = SettingsForSeed(3);
    SaveSettings(records);
    EXPECT_EQ(StoredValues().size(), 9u);
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(3)));
}

TEST_F(SettingsStoreWin32Test, TextsRoundTripUpTo259Characters) {
    struct Case {
        std::string saved;
        std::string loaded;
    };
    const Case cases[] = {
        {"", ""},
        {std::string(259, 'a'), std::string(259, 'a')},
        {std::string(259, 'b') + "cut off here", std::string(259, 'b')},
        {"  blanks at both ends\t ", "  blanks at both ends\t "},
        {"before\0after"s, "before"},
        {"Z:\\home\\me\\Sounds\\r\xe9veil.wav", "Z:\\home\\me\\Sounds\\r\xe9veil.wav"},
    };
    for (const Case& c : cases) {
        MonitorRecords records;
        records.settings.SoundFileToPlay = c.saved;
        records.settings.PreconfiguredSound = c.saved;
        SaveSettings(records);

        const MonitorSettings loaded = LoadIntoDefaults();
        EXPECT_EQ(loaded.SoundFileToPlay, c.loaded);
        EXPECT_EQ(loaded.PreconfiguredSound, c.loaded);
        // The text and one zero byte: an empty text is a single zero byte.
        EXPECT_EQ(StoredValues()["SoundFileToPlay"], Sz(c.loaded));
    }
}

TEST_F(SettingsStoreWin32Test, StoredValuesReplaceTheirSettingsAsTheyAreAndOthersStay) {
    struct Case {
        const char* name;
        RawValue stored;
    };
    // Taken: numbers as they are, a text whose data hold no zero byte, one of 259 characters.
    const Case taken[] = {
        {"FlashLimit", Dword(33)},
        {"OldDataLimit", Dword(0)},
        {"SoundLimit", Dword(20000)},
        {"CheckOldData", Dword(0xFFFFFFFBu)},
        {"TypeOfSound", Dword(0xFFFFFFFFu)},
        {"PreconfiguredSound", {REG_SZ, "Gale"}},
        {"SoundFileToPlay", Sz(std::string(259, 'd'))},
    };
    // Not taken: the wrong type, even when the data would fit, and a text too long for the buffer.
    const Case refused[] = {
        {"PlaySound", Sz("0")},           {"FlashSpeed", {REG_BINARY, "\0\0\0\0"s}},
        {"FlashLimit", Sz("")},           {"SoundFileToPlay", Sz(std::string(260, 'c'))},
        {"PreconfiguredSound", Dword(5)}, {"SoundFileToPlay", {REG_EXPAND_SZ, "%HOME%\0"s}},
        {"SoundLimit", Sz("abc")},  // a text of a number's 4 bytes: refused by its type alone
    };
    MonitorRecords records;
    records.settings = SettingsForSeed(7);  // what the dialog had when it opened
    for (const Case& c : taken) {
        Store(c.name, c.stored);
    }
    LoadSettings(records);

    MonitorSettings expected = SettingsForSeed(7);
    expected.FlashLimit = 33;
    expected.OldDataLimit = 0;
    expected.SoundLimit = 20000;
    expected.CheckOldData = -5;
    expected.TypeOfSound = -1;
    expected.PreconfiguredSound = "Gale";
    expected.SoundFileToPlay = std::string(259, 'd');
    EXPECT_TRUE(SameSettings(records.settings, expected));

    for (const Case& c : refused) {
        Store(c.name, c.stored);
        LoadSettings(records);
        EXPECT_TRUE(SameSettings(records.settings, expected)) << c.name;
    }
}

}  // namespace
}  // namespace zephra
