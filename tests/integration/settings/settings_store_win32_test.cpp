// The contract suite's store on Windows: Wine's real registry, seen and seeded with the system's
// own calls rather than the registry backend's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/settings_contract.h"

namespace zephra::testing {
namespace {

constexpr char kTestKey[] = "Software\\Tollaby Software\\Zephra Registry Test";

// The settings key and the registry tests' key, removed before and after each test.
class RegistrySettings : public SettingsBackend {
  public:
    // Clearing here as well as in the destructor covers a run that ended before its destructor
    // could, so a test starts without either key.
    RegistrySettings() { RemoveKeys(); }
    ~RegistrySettings() override { RemoveKeys(); }
    // A copy's destructor would delete the keys while the original was still in use.
    RegistrySettings(const RegistrySettings&) = delete;
    RegistrySettings& operator=(const RegistrySettings&) = delete;

    // Opening, unlike creating, leaves a missing key missing, so the check cannot bring about what
    // it looks for.
    bool KeyExists() const override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    std::map<std::string, RawValue> StoredValues() const override {
        std::map<std::string, RawValue> values;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return values;
        }
        for (DWORD index = 0;; ++index) {
            char name[256];
            // Both sizes go in as buffer capacities and come back as lengths, so they are set
            // afresh for each index.
            DWORD nameSize = sizeof name;
            BYTE data[1024];
            DWORD dataSize = sizeof data;
            DWORD type = 0;
            if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
                ERROR_SUCCESS) {
                break;
            }
            // Built from the returned lengths, not up to a null: a REG_DWORD gives 4 raw bytes,
            // and a text keeps any terminator stored with it.
            values[std::string(name, nameSize)] = {
                type, std::string(reinterpret_cast<const char*>(data), dataSize)};
        }
        RegCloseKey(key);
        return values;
    }

    // Creates the key or opens the existing one, so a test can seed values before anything was
    // saved and add to those already there. The type and bytes go in unchanged; true tells the
    // suite that the store takes this type, where the key file's refuses all but numbers and
    // texts.
    bool Store(const char* name, const RawValue& value) override {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name, 0, value.type,
                                 reinterpret_cast<const BYTE*>(value.data.data()),
                                 static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        return true;
    }

  private:
    static void RemoveKeys() {
        // The results are ignored because a key that is not there is the usual case.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    }
};

}  // namespace

std::unique_ptr<SettingsBackend> StartSettingsBackend() {
    // The key file's test defines this same function, so a program can link only one of the two
    // stores.
    return std::make_unique<RegistrySettings>();
}

// A key of the tests' own: the registry takes any.
const char* const kRegistryTestKey = kTestKey;

}  // namespace zephra::testing
