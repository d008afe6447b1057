// A save the registry refuses says so, with the system's reason and the key's name: here the
// key's access list lets the user read it only, as an administrator may set it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win_types.h"
// After <windows.h>, which they need.
#include <sddl.h>

#include "settings/settings_store.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using testing::SameSettings;
using testing::SettingsForSeed;

// Sets the key's access list from an SDDL text; false when that cannot be done.
bool SetAccessList(const char* sddl) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, READ_CONTROL | WRITE_DAC, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool set = ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1,
                                                                    &descriptor, nullptr) &&
               RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
    return set;
}

class FailedSaveWin32Test : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }
    void TearDown() override {
        // The owner may always change the list back.
        SetAccessList("D:(A;;KA;;;WD)");
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    }
};

TEST_F(FailedSaveWin32Test, AKeyTheUserMayOnlyReadIsToldAndKeepsItsValues) {
    MonitorRecords records;
    records.settings = SettingsForSeed(1);
    ASSERT_TRUE(SaveSettings(records).saved);
    // Protected, so that nothing is inherited: everyone may read, nobody may write.
    ASSERT_TRUE(SetAccessList("D:P(A;;KR;;;WD)"));

    records.settings = SettingsForSeed(2);
    const SaveOutcome outcome = SaveSettings(records);

    EXPECT_FALSE(outcome.saved);
    std::cout << "[ reason   ] " << outcome.reason << "\n";
    EXPECT_NE(outcome.reason.find("HKEY_CURRENT_USER\\Software\\Tollaby Software\\Zephra"),
              std::string::npos)
        << outcome.reason;
    char denied[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_ACCESS_DENIED, 0, denied, sizeof denied, nullptr);
    std::string deniedText(denied);
    deniedText.erase(deniedText.find_last_not_of("\r\n ") + 1);
    EXPECT_NE(outcome.reason.find(deniedText), std::string::npos) << outcome.reason;
    MonitorRecords loaded;
    LoadSettings(loaded);
    EXPECT_TRUE(SameSettings(loaded.settings, SettingsForSeed(1)));
}

}  // namespace
}  // namespace zephra
