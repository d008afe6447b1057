// The contract of the settings store and of the registry calls under it, the same for both
// backends: each backend's test program builds this suite with its own store
// (settings_contract.h) and adds the cases only it can show.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/registry.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/listed_settings.h"
#include "tests/integration/settings/settings_contract.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using namespace platform;
using namespace std::string_literals;
using testing::Dword;
using testing::RawValue;
using testing::SameSettings;
using testing::SettingsForSeed;
using testing::Sz;

// Types the program never stores; only the Windows registry can hold them.
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;

// Saves are checked by reading the raw values through backend_, and loads are checked on values
// put there through backend_. A mistake that SaveSettings and LoadSettings both made could
// otherwise cancel out in a round trip and go unseen.
class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // GoogleTest builds a new fixture object for each test, so each starts with its own store.
        // A fatal failure here keeps the test body from running, so the tests use backend_ without
        // a null check.
        backend_ = testing::StartSettingsBackend();
        ASSERT_NE(backend_, nullptr);
    }

    // Starts from default-constructed records, so a setting that the load does not take shows up
    // as its default, not as what the test saved.
    static MonitorSettings LoadIntoDefaults() {
        MonitorRecords records;
        LoadSettings(records);
        return records.settings;
    }

    std::map<std::string, RawValue> StoredValues() const { return backend_->StoredValues(); }

    // Owns the store for the length of one test; it must stay alive as long as the test saves,
    // loads or looks at raw values.
    std::unique_ptr<testing::SettingsBackend> backend_;
};

TEST_F(SettingsStore, FirstStartKeepsTheDefaultsAndLeavesAnEmptyKey) {
    // Has to come before the load, because loading is itself what creates the key.
    ASSERT_FALSE(backend_->KeyExists());

    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), MonitorSettings{}));

    EXPECT_TRUE(backend_->KeyExists());
    EXPECT_TRUE(StoredValues().empty());
}

TEST_F(SettingsStore, SaveWritesNineNamedValuesOfTheirTypesAndLoadRestoresThem) {
    MonitorRecords records;
    records.settings = testing::ListedSettings();

    SaveSettings(records);

    // Numbers are kept as 32 bits, lowest byte first: -7 becomes 2^32 - 7 = 0xFFFFFFF9, and 10000
    // = 0x2710 becomes the bytes 10 27 00 00. Comparing whole maps also catches a missing value,
    // an extra one or a wrong type.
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
    // Still nine: the second save wrote over the values by name and added none beside them.
    EXPECT_EQ(StoredValues().size(), 9u);
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(3)));
}

TEST_F(SettingsStore, TextsRoundTripUpTo259Characters) {
    struct Case {
        std::string saved;
        std::string loaded;
    };
    // The limit is 259 characters plus the zero byte, 260 bytes in all; the third text has 259 +
    // 12 = 271 characters and comes back as its first 259. The text \x41 must return as those four
    // characters, not as an A, and the lone byte \xe9 must return undecoded. The s suffix keeps
    // the zero inside "before\0after"; a plain literal would already end there.
    const Case cases[] = {
        {"", ""},
        {std::string(259, 'a'), std::string(259, 'a')},
        {std::string(259, 'b') + "cut off here", std::string(259, 'b')},
        {"  blanks at both ends\t ", "  blanks at both ends\t "},
        {"\x01\t\r\n\"q\" \\x41 \\\x7f\xff # = \xc3\xa9",
         "\x01\t\r\n\"q\" \\x41 \\\x7f\xff # = \xc3\xa9"},
        {"before\0after"s, "before"},
        {"Z:\\home\\me\\Sounds\\r\xe9veil.wav", "Z:\\home\\me\\Sounds\\r\xe9veil.wav"},
    };
    for (const Case& c : cases) {
        MonitorRecords records;
        records.settings.SoundFileToPlay = c.saved;
        // Both text settings get the same text, so neither may have a limit or an escaping of its
        // own.
        records.settings.PreconfiguredSound = c.saved;
        SaveSettings(records);

        const MonitorSettings loaded = LoadIntoDefaults();
        EXPECT_EQ(loaded.SoundFileToPlay, c.loaded);
        EXPECT_EQ(loaded.PreconfiguredSound, c.loaded);
        // The text and one zero byte: an empty text is a single zero byte.
        EXPECT_EQ(StoredValues()["SoundFileToPlay"], Sz(c.loaded));
    }
}

TEST_F(SettingsStore, StoredValuesReplaceTheirSettingsAsTheyAreAndOthersStay) {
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
        {"PreconfiguredSound", {kRegSz, "Gale"}},
        {"SoundFileToPlay", Sz(std::string(259, 'd'))},
    };
    // Not taken: the wrong type, even when the data would fit, and a text too long for the buffer.
    const Case refused[] = {
        {"PlaySound", Sz("0")},           {"FlashSpeed", {kRegBinary, "\0\0\0\0"s}},
        {"FlashLimit", Sz("")},           {"SoundFileToPlay", Sz(std::string(260, 'c'))},
        {"PreconfiguredSound", Dword(5)}, {"SoundFileToPlay", {kRegExpandSz, "%HOME%\0"s}},
        {"SoundLimit", Sz("abc")},  // a text of a number's 4 bytes: refused by its type alone
    };
    MonitorRecords records;
    records.settings = SettingsForSeed(7);  // what the dialog had when it opened
    for (const Case& c : taken) {
        ASSERT_TRUE(backend_->Store(c.name, c.stored)) << c.name;
    }
    // Loads over the seed's set, not over defaults: PlaySound and FlashSpeed have no stored value
    // and must keep what the records already held.
    LoadSettings(records);

    MonitorSettings expected = SettingsForSeed(7);
    expected.FlashLimit = 33;
    expected.OldDataLimit = 0;
    expected.SoundLimit = 20000;
    // The stored bits are read as a signed number: 0xFFFFFFFB is -5, and 0xFFFFFFFF below is -1.
    // Neither is brought into a range on the way in.
    expected.CheckOldData = -5;
    expected.TypeOfSound = -1;
    expected.PreconfiguredSound = "Gale";
    expected.SoundFileToPlay = std::string(259, 'd');
    EXPECT_TRUE(SameSettings(records.settings, expected));

    // Refused values pile up in the store and take the place of the good ones: FlashLimit's 33 is
    // overwritten by an empty text. The records are not reset between rounds, so 33 must survive
    // there from the earlier load.
    for (const Case& c : refused) {
        if (!backend_->Store(c.name, c.stored)) {
            continue;  // a type this backend cannot hold at all
        }
        LoadSettings(records);
        EXPECT_TRUE(SameSettings(records.settings, expected)) << c.name;
    }
}

TEST_F(SettingsStore, TextsTooLongForTheBufferAndValuesOfTheWrongTypeAreNotRead) {
    struct Case {
        const char* name;
        RawValue stored;
    };
    const Case stored[] = {
        {"SoundFileToPlay", Sz(std::string(260, 'c'))},     // 261 bytes
        {"PreconfiguredSound", Sz(std::string(259, 'd'))},  // 260 bytes
        {"OldDataLimit", Sz("30")},
        {"FlashLimit", Sz("")},
        {"TypeOfSound", Sz("1")},
        {"SoundLimit", Sz("abc")},  // a text of a number's 4 bytes: refused by its type alone
    };
    // Numbers where texts belong.
    const Case numbers[] = {
        {"PreconfiguredSound", Dword(5)},
        {"SoundFileToPlay", Dword(0)},
    };
    // All of these are stored before the one load, so a refused value must not stop the load from
    // taking the good PreconfiguredSound.
    for (const Case& c : stored) {
        ASSERT_TRUE(backend_->Store(c.name, c.stored)) << c.name;
    }
    MonitorRecords records;
    records.settings = SettingsForSeed(4);
    // Known to differ from the stored text of 259 characters, so finding that text afterwards
    // proves that the load replaced it.
    records.settings.PreconfiguredSound = "Siren";
    LoadSettings(records);

    MonitorSettings expected = SettingsForSeed(4);
    // The only change from the seed's set: 259 characters and the zero byte fill the 260-byte
    // buffer exactly. The texts under number names, such as "30", are not converted to numbers.
    expected.PreconfiguredSound = std::string(259, 'd');
    EXPECT_TRUE(SameSettings(records.settings, expected));

    // Stored in a second round because PreconfiguredSound's text had to be loaded first; this
    // number takes its place in the store, while the records must keep the text.
    for (const Case& c : numbers) {
        ASSERT_TRUE(backend_->Store(c.name, c.stored)) << c.name;
    }
    LoadSettings(records);
    EXPECT_TRUE(SameSettings(records.settings, expected));
}

// The registry calls themselves, on a key the test may fill as it likes.
class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = testing::StartSettingsBackend();
        ASSERT_NE(backend_, nullptr);
    }

    // The caller closes the handle. The check is an EXPECT because GoogleTest's ASSERT macros work
    // only in functions that return void; after a failure the test goes on with whatever key
    // holds.
    static RegKey Open(std::uint32_t access) {
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, testing::kRegistryTestKey, access, &key),
                  kErrorSuccess);
        return key;
    }

    // The tests of this fixture do not call it; holding it keeps the store in place until the test
    // ends.
    std::unique_ptr<testing::SettingsBackend> backend_;
};

TEST_F(Registry, ValuesAreStoredAsTheirTypeSays) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string given;  // the data passed to the set
        std::string stored;
    };
    // A text is stored up to its first zero byte, with exactly one zero at its end: "Alarm" given
    // as 5 bytes is stored as 6, the 4 bytes of "a\0b\0" as 2, and no bytes at all as a single
    // zero.
    const Case cases[] = {
        {"Number", kRegDword, "\xf9\xff\xff\xff"s, "\xf9\xff\xff\xff"s},
        {"Text", kRegSz, "Alarm\0"s, "Alarm\0"s},
        {"NoZero", kRegSz, "Alarm", "Alarm\0"s},
        {"CutAtZero", kRegSz, "a\0b\0"s, "a\0"s},
        {"Empty", kRegSz, "", "\0"s},
        {"Path", kRegSz, "C:\\My Sounds\\gale.wav", "C:\\My Sounds\\gale.wav\0"s},
    };
    RegKey key = Open(kKeyWrite);
    for (const Case& c : cases) {
        EXPECT_EQ(SetRegistryValue(key, c.name, c.type, c.given.data(),
                                   static_cast<std::uint32_t>(c.given.size())),
                  kErrorSuccess)
            << c.name;
    }
    // Closed and opened again before reading, so the data must come from the store and not from
    // anything the writing handle holds.
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    key = Open(kKeyRead);
    for (const Case& c : cases) {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // Without a data buffer the query reports only the type and the size needed.
        EXPECT_EQ(QueryRegistryValue(key, c.name, &type, nullptr, &size), kErrorSuccess) << c.name;
        EXPECT_EQ(size, c.stored.size()) << c.name;

        char data[64];
        // Filled with a byte other than zero, so that an ending zero the query failed to write
        // cannot pass as written.
        std::memset(data, '*', sizeof data);
        // The size goes in as the buffer's capacity and comes out as the bytes of the value, so it
        // must be set again before each query.
        size = sizeof data;
        type = 0;
        EXPECT_EQ(QueryRegistryValue(key, c.name, &type, data, &size), kErrorSuccess) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(data, size), c.stored) << c.name;
    }
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
}

TEST_F(Registry, MissingValuesAndDataLongerThanTheBuffer) {
    RegKey key = Open(kKeyRead | kKeyWrite);
    ASSERT_EQ(SetRegistryValue(key, "Sound", kRegSz, "Alarm", 6), kErrorSuccess);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    char data[8] = {};
    EXPECT_EQ(QueryRegistryValue(key, "Missing", &type, nullptr, &size), kErrorFileNotFound);
    size = sizeof data;
    EXPECT_EQ(QueryRegistryValue(key, "Missing", &type, data, &size), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "Missing", nullptr, nullptr, nullptr), kErrorFileNotFound);
    // With all three pointers null, the query only tells whether the value exists.
    EXPECT_EQ(QueryRegistryValue(key, "Sound", nullptr, nullptr, nullptr), kErrorSuccess);
    // A buffer without a size is refused, since its capacity is unknown.
    EXPECT_EQ(QueryRegistryValue(key, "sound", nullptr, data, nullptr), kErrorInvalidParameter);

    // Too small by one, and a buffer of no size at all: left alone, the size needed reported.
    for (const std::uint32_t capacity : {5u, 0u}) {
        // The text is there to show a partial write: with 5 bytes of room for the 6 of "Alarm",
        // not even the part that fits may be copied. The type and the needed size are reported all
        // the same.
        char small[5] = {'k', 'e', 'e', 'p', '\0'};
        size = capacity;
        type = 0;
        EXPECT_EQ(QueryRegistryValue(key, "SOUND", &type, small, &size), kErrorMoreData);
        EXPECT_EQ(size, 6u);
        EXPECT_EQ(type, kRegSz);
        EXPECT_STREQ(small, "keep");
    }
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
}

TEST_F(Registry, RefusesMalformedCallsAndWhatTheHandleWasNotOpenedFor) {
    const std::uint32_t number = 7;
    RegKey key = Open(kKeyRead | kKeyWrite);
    // A number must be exactly 4 bytes long, so both 3 and 8 are refused.
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 3), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 8), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, nullptr, 4), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Blob", kRegBinary, &number, 4), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, nullptr, kRegSz, "x", 2), kErrorInvalidParameter);
    std::uint32_t size = 0;
    // Shows that the refused sets stored nothing, which can only be seen before the valid set of
    // "Number" below.
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, nullptr, &size), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "Blob", nullptr, nullptr, &size), kErrorFileNotFound);
    ASSERT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 4), kErrorSuccess);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    // What the handle was not opened for is refused.
    key = Open(kKeyRead);
    // Differs from the stored 7, so reading 7 back proves that the denied sets changed nothing.
    const std::uint32_t other = 8;
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &other, 4), kErrorAccessDenied);
    // Wrong in two ways, access and size: the access decides the answer, so it has to be checked
    // before the data.
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &other, 3), kErrorAccessDenied);
    std::uint32_t read = 0;
    size = sizeof read;
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, &read, &size), kErrorSuccess);
    EXPECT_EQ(read, number);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    // Write access does not include reading: the query is denied even though the value exists and
    // the buffer fits.
    key = Open(kKeyWrite);
    size = sizeof read;
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, &read, &size), kErrorAccessDenied);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
}

}  // namespace
}  // namespace zephra
