// A second copy of the program's saving, for the tests that run several at once:
//   settings_saver save SEED COUNT   saves the settings set of SEED COUNT times
//   settings_saver count NAME COUNT  adds one to the number NAME, COUNT times
#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/settings_sets.h"

namespace {

using namespace zephra::platform;

bool AddOne(const char* name) {
    RegKey key = nullptr;
    if (OpenRegistryKey(RegRoot::CurrentUser, zephra::kSettingsKey, kKeyRead | kKeyWrite, &key) !=
        kErrorSuccess) {
        return false;
    }
    std::uint32_t count = 0;
    std::uint32_t size = sizeof count;
    QueryRegistryValue(key, name, nullptr, &count, &size);  // missing: still 0
    ++count;
    SetRegistryValue(key, name, kRegDword, &count, sizeof count);
    return CloseRegistryKey(key) == kErrorSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const int count = std::atoi(argv[3]);
    if (std::strcmp(argv[1], "save") == 0) {
        zephra::MonitorRecords records;
        records.settings = zephra::testing::SettingsForSeed(std::atoi(argv[2]));
        for (int i = 0; i < count; ++i) {
            zephra::SaveSettings(records);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "count") == 0) {
        for (int i = 0; i < count; ++i) {
            if (!AddOne(argv[2])) {
                return 1;
            }
        }
        return 0;
    }
    return 2;
}
