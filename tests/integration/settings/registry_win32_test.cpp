// The registry calls of the Windows backend, against Wine's real registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry.h"
#include "platform/win_types.h"

namespace zephra::platform {
namespace {

using namespace std::string_literals;

constexpr char kTestKey[] = "Software\\Tollaby Software\\Zephra Registry Test";

class RegistryWin32Test : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }

    static RegKey Open(std::uint32_t access) {
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kTestKey, access, &key), kErrorSuccess);
        return key;
    }
};

TEST_F(RegistryWin32Test, OpeningCreatesTheKeyWithItsParents) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tollaby Software");
    RegKey key = Open(kKeyRead);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &raw), ERROR_SUCCESS);
    DWORD values = 99;
    EXPECT_EQ(RegQueryInfoKeyA(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u);
    RegCloseKey(raw);

    EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, nullptr, kKeyRead, &key),
              kErrorInvalidParameter);
    EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryWin32Test, ValuesAreStoredAsTheirTypeSays) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string given;  // the data passed to the set
        std::string stored;
    };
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
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    key = Open(kKeyRead);
    for (const Case& c : cases) {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        EXPECT_EQ(QueryRegistryValue(key, c.name, &type, nullptr, &size), kErrorSuccess) << c.name;
        EXPECT_EQ(size, c.stored.size()) << c.name;

        char data[64];
        std::memset(data, '*', sizeof data);
        size = sizeof data;
        type = 0;
        EXPECT_EQ(QueryRegistryValue(key, c.name, &type, data, &size), kErrorSuccess) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(data, size), c.stored) << c.name;
    }
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
}

TEST_F(RegistryWin32Test, MissingValuesAndDataLongerThanTheBuffer) {
    RegKey key = Open(kKeyRead | kKeyWrite);
    ASSERT_EQ(SetRegistryValue(key, "Sound", kRegSz, "Alarm", 6), kErrorSuccess);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    char data[8] = {};
    EXPECT_EQ(QueryRegistryValue(key, "Missing", &type, nullptr, &size), kErrorFileNotFound);
    size = sizeof data;
    EXPECT_EQ(QueryRegistryValue(key, "Missing", &type, data, &size), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "Missing", nullptr, nullptr, nullptr), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "Sound", nullptr, nullptr, nullptr), kErrorSuccess);
    EXPECT_EQ(QueryRegistryValue(key, "sound", nullptr, data, nullptr), kErrorInvalidParameter);

    // Too small by one, and a buffer of no size at all: left alone, the size needed reported.
    for (const std::uint32_t capacity : {5u, 0u}) {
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

TEST_F(RegistryWin32Test, RefusesWhatTheLinuxBackendRefuses) {
    const std::uint32_t number = 7;
    RegKey key = Open(kKeyRead | kKeyWrite);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 3), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 8), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, nullptr, 4), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, "Blob", 3, &number, 4), kErrorInvalidParameter);
    EXPECT_EQ(SetRegistryValue(key, nullptr, kRegSz, "x", 2), kErrorInvalidParameter);
    std::uint32_t size = 0;
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, nullptr, &size), kErrorFileNotFound);
    EXPECT_EQ(QueryRegistryValue(key, "Blob", nullptr, nullptr, &size), kErrorFileNotFound);
    ASSERT_EQ(SetRegistryValue(key, "Number", kRegDword, &number, 4), kErrorSuccess);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    // The system itself refuses what the handle was not opened for.
    key = Open(kKeyRead);
    const std::uint32_t other = 8;
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &other, 4), kErrorAccessDenied);
    EXPECT_EQ(SetRegistryValue(key, "Number", kRegDword, &other, 3), kErrorAccessDenied);
    std::uint32_t read = 0;
    size = sizeof read;
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, &read, &size), kErrorSuccess);
    EXPECT_EQ(read, number);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    key = Open(kKeyWrite);
    size = sizeof read;
    EXPECT_EQ(QueryRegistryValue(key, "Number", nullptr, &read, &size), kErrorAccessDenied);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
}

}  // namespace
}  // namespace zephra::platform
