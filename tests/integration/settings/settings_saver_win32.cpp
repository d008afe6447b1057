// Saves the listed set of the nine settings and exits, so that reg-query-check can list what
// the save left in the registry.
#include "settings/settings_store.h"
#include "tests/integration/settings/listed_settings.h"

int main() {
    zephra::MonitorRecords records;
    records.settings = zephra::testing::ListedSettings();
    zephra::SaveSettings(records);
    return 0;
}
