// What the user wrote in the settings file outlives a save: comments and blank lines where they
// stand, values as they were spelt unless they changed, values of other programs' versions.
#include "settings/settings_store.h"
#include "tests/integration/settings/settings_folder.h"

namespace zephra {
namespace {

class KeyFileCommentsTest : public testing::SettingsFolderTest {};

TEST_F(KeyFileCommentsTest, ASaveKeepsCommentsWhereTheyStand) {
    WriteKeyFile(
        "zephra-settings 1\n"
        "# the lake's gusts: keep the limit low\n"
        "\n"
        "FlashLimit = 20\n"
        "   # indented, after a blank line\n"
        "SoundLimit =   12\r\n"
        "Unknown = \"kept too\"\n"
        "# the last line, without its line end");
    MonitorRecords records;
    LoadSettings(records);
    records.settings.FlashLimit = 25;

    ASSERT_TRUE(SaveSettings(records).saved);

    const std::string file = ReadKeyFile();
    EXPECT_EQ(file.substr(0, file.find("PlaySound")),
              "zephra-settings 1\n"
              "# the lake's gusts: keep the limit low\n"
              "\n"
              "FlashLimit = 25\n"
              "   # indented, after a blank line\n"
              "SoundLimit =   12\r\n"
              "Unknown = \"kept too\"\n"
              "# the last line, without its line end\n")
        << file;
    // The values the file did not hold follow, each once.
    for (const char* name : {"PlaySound", "CheckOldData", "FlashSpeed", "OldDataLimit",
                             "SoundFileToPlay", "TypeOfSound", "PreconfiguredSound"}) {
        const std::string line = std::string("\n") + name + " = ";
        EXPECT_NE(file.find(line), std::string::npos) << name << "\n" << file;
        EXPECT_EQ(file.find(line), file.rfind(line)) << name << "\n" << file;
    }
    MonitorRecords loaded;
    LoadSettings(loaded);
    EXPECT_EQ(loaded.settings.FlashLimit, 25);
    EXPECT_EQ(loaded.settings.SoundLimit, 12);
}

// A file written before there were comments to keep, and one that lost its version line.
TEST_F(KeyFileCommentsTest, AKeyWithoutItsVersionLineGetsItBackAndKeepsItsComments) {
    WriteKeyFile("# mine\nFlashLimit = 20\n");
    MonitorRecords records;
    LoadSettings(records);
    ASSERT_TRUE(SaveSettings(records).saved);
    const std::string file = ReadKeyFile();
    EXPECT_TRUE(file.starts_with("zephra-settings 1\n# mine\nFlashLimit = 20\n")) << file;
}

}  // namespace
}  // namespace zephra
