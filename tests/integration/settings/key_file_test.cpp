// The registry calls of the Linux backend on the real key file, where the key file keeps rules of
// its own: the one key it keeps, the names it takes, a handle that sets nothing, copies saving at
// once. What both backends promise is in settings_contract_test.cpp.
#include <sys/stat.h>

#include <cstring>

#include "platform/registry.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/settings_folder.h"

namespace zephra::platform {
namespace {

class KeyFileTest : public testing::SettingsFolderTest {
  protected:
    static RegKey Open(std::uint32_t access) {
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kSettingsKey, access, &key), kErrorSuccess);
        return key;
    }
};

TEST_F(KeyFileTest, OnlyTheMakersProgramKeysAreKept) {
    struct Case {
        const char* subkey;
        RegStatus status;
    };
    const Case cases[] = {
        {"Software\\Tollaby Software\\Zephra", kErrorSuccess},
        {"software\\TOLLABY SOFTWARE\\Zephra", kErrorSuccess},
        {"Software\\Tollaby Software", kErrorInvalidParameter},
        {"Software\\Tollaby Software\\Zephra\\Sub", kErrorInvalidParameter},
        {"Software\\Other Maker\\Zephra", kErrorInvalidParameter},
        {"Software\\Tollaby Software\\..", kErrorInvalidParameter},
        {"Software\\Tollaby Software\\a/b", kErrorInvalidParameter},
        {"", kErrorInvalidParameter},
    };
    for (const Case& c : cases) {
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, c.subkey, kKeyRead, &key), c.status)
            << c.subkey;
        if (key != nullptr) {
            CloseRegistryKey(key);
        }
    }
    // Both spellings of the one key are the one file, in a folder for the user alone.
    EXPECT_EQ(std::filesystem::directory_iterator(Folder())->path(), KeyFile());
    struct stat info {};
    ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(KeyFileTest, QueriesAndSetsFollowTheRegistryRules) {
    RegKey key = Open(kKeyRead | kKeyWrite);
    const std::uint32_t number = 0xFFFFFFF9u;  // -7
    ASSERT_EQ(SetRegistryValue(key, "FlashLimit", kRegDword, &number, 4), kErrorSuccess);
    ASSERT_EQ(SetRegistryValue(key, "PreconfiguredSound", kRegSz, "Alarm", 6), kErrorSuccess);
    EXPECT_EQ(SetRegistryValue(key, "FlashLimit", kRegDword, &number, 3), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Blob", 3, &number, 4), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Bad Name", kRegSz, "x", 2), kErrorInvalidParameter);
    ASSERT_EQ(CloseRegistryKey(key), kErrorSuccess);

    key = Open(kKeyRead);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(QueryRegistryValue(key, "SoundLimit", &type, nullptr, &size), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "preconfiguredsound", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 6u);

    char small[5] = {'k', 'e', 'e', 'p', '\0'};
    size = sizeof small;
    EXPECT_EQ(QueryRegistryValue(key, "PreconfiguredSound", nullptr, small, &size), kErrorMoreData);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(small, "keep");

    char fits[6] = {};
    size = sizeof fits;
    EXPECT_EQ(QueryRegistryValue(key, "PreconfiguredSound", nullptr, fits, &size), kErrorSuccess);
    EXPECT_EQ(std::memcmp(fits, "Alarm", 6), 0);

    std::uint32_t read = 0;
    size = sizeof read;
    EXPECT_EQ(QueryRegistryValue(key, "FlashLimit", &type, &read, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(read, number);
    EXPECT_EQ(SetRegistryValue(key, "FlashLimit", kRegDword, &number, 4), kErrorAccessDenied);
    CloseRegistryKey(key);

    key = Open(kKeyWrite);
    EXPECT_EQ(QueryRegistryValue(key, "FlashLimit", nullptr, &read, &size), kErrorAccessDenied);
    CloseRegistryKey(key);
}

TEST_F(KeyFileTest, AHandleThatSetsNothingLeavesTheFileAlone) {
    WriteKeyFile("not a key\n");
    RegKey key = nullptr;
    EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kSettingsKey, kKeyRead, &key), kErrorBadDb);
    EXPECT_EQ(key, nullptr);
    key = Open(kKeyWrite);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
    EXPECT_EQ(ReadKeyFile(), "not a key\n");
}

// Each copy adds to its own number on every save; a save that read the file before the other
// copy's save replaced it would undo that save.
TEST_F(KeyFileTest, CopiesSavingAtOnceLoseNoneOfEachOthersValues) {
    constexpr int kSaves = 200;
    const pid_t first = testing::StartSaver({"count", "CounterA", std::to_string(kSaves)});
    const pid_t second = testing::StartSaver({"count", "CounterB", std::to_string(kSaves)});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(testing::WaitForSaver(first), 0);
    EXPECT_EQ(testing::WaitForSaver(second), 0);

    RegKey key = Open(kKeyRead);
    for (const char* name : {"CounterA", "CounterB"}) {
        std::uint32_t count = 0;
        std::uint32_t size = sizeof count;
        EXPECT_EQ(QueryRegistryValue(key, name, nullptr, &count, &size), kErrorSuccess);
        EXPECT_EQ(count, static_cast<std::uint32_t>(kSaves)) << name;
    }
    CloseRegistryKey(key);
}

}  // namespace
}  // namespace zephra::platform
