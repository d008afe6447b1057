// The registry calls of the Windows backend against Wine's real registry, where only the
// system's own calls can show the result. What both backends promise is in
// settings_contract_test.cpp.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/win_types.h"
#include "tests/integration/settings/settings_contract.h"

namespace zephra::platform {
namespace {

using testing::kRegistryTestKey;

class RegistryWin32Test : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryTestKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryTestKey); }

    static RegKey Open(std::uint32_t access) {
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kRegistryTestKey, access, &key),
                  kErrorSuccess);
        return key;
    }
};

TEST_F(RegistryWin32Test, OpeningCreatesTheKeyWithItsParents) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tollaby Software");
    RegKey key = Open(kKeyRead);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);

    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryTestKey, 0, KEY_READ, &raw), ERROR_SUCCESS);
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

}  // namespace
}  // namespace zephra::platform
