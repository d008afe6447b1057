// LoadSettings and SaveSettings against the real key file in a temporary config folder: the
// contract suite's store, and what only the key file shows.
#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "core/text_scan.h"
#include "platform/registry.h"
#include "settings/settings_store.h"
#include "tests/integration/settings/settings_contract.h"
#include "tests/integration/settings/settings_folder.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra::testing {
namespace {

using namespace platform;

constexpr const char* kValueNames[] = {"PlaySound",  "CheckOldData", "FlashSpeed",
                                       "FlashLimit", "OldDataLimit", "SoundFileToPlay",
                                       "SoundLimit", "TypeOfSound",  "PreconfiguredSound"};

// The key file in a config folder of the test's own, read and written with the registry calls.
class KeyFileSettings : public SettingsBackend {
  public:
    bool KeyExists() const override { return std::filesystem::is_regular_file(folder_.KeyFile()); }

    // The nine settings' names and any other that a line of the file names, but for comments.
    std::map<std::string, RawValue> StoredValues() const override {
        std::map<std::string, RawValue> values;
        if (!KeyExists()) {
            return values;
        }
        std::set<std::string> names(std::begin(kValueNames), std::end(kValueNames));
        std::istringstream lines(folder_.ReadKeyFile());
        for (std::string line; std::getline(lines, line);) {
            if (const auto equals = line.find('=');
                equals != std::string::npos && !line.starts_with('#')) {
                names.insert(std::string(TrimBlanks(std::string_view(line).substr(0, equals))));
            }
        }
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kSettingsKey, kKeyRead, &key),
                  kErrorSuccess);
        for (const std::string& name : names) {
            std::uint32_t type = 0;
            std::uint32_t size = 0;
            const RegStatus status = QueryRegistryValue(key, name.c_str(), &type, nullptr, &size);
            if (status == kErrorFileNotFound) {
                continue;
            }
            EXPECT_EQ(status, kErrorSuccess) << name;
            std::string data(size, '\0');
            EXPECT_EQ(QueryRegistryValue(key, name.c_str(), nullptr, data.data(), &size),
                      kErrorSuccess)
                << name;
            values[name] = {type, data};
        }
        EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
        return values;
    }

    // The file holds numbers and texts only.
    bool Store(const char* name, const RawValue& value) override {
        if (value.type != kRegDword && value.type != kRegSz) {
            return false;
        }
        RegKey key = nullptr;
        EXPECT_EQ(OpenRegistryKey(RegRoot::CurrentUser, kSettingsKey, kKeyWrite, &key),
                  kErrorSuccess);
        EXPECT_EQ(SetRegistryValue(key, name, value.type, value.data.data(),
                                   static_cast<std::uint32_t>(value.data.size())),
                  kErrorSuccess)
            << name;
        EXPECT_EQ(CloseRegistryKey(key), kErrorSuccess);
        return true;
    }

  private:
    SettingsFolder folder_;
};

}  // namespace

std::unique_ptr<SettingsBackend> StartSettingsBackend() {
    return std::make_unique<KeyFileSettings>();
}

// The one key the key file keeps.
const char* const kRegistryTestKey = kSettingsKey;

}  // namespace zephra::testing

namespace zephra {
namespace {

using namespace platform;
using namespace std::string_literals;
using testing::SameSettings;
using testing::SettingsForSeed;

class SettingsFileTest : public testing::SettingsFolderTest {
  protected:
    static MonitorSettings LoadIntoDefaults() {
        MonitorRecords records;
        LoadSettings(records);
        return records.settings;
    }

    // Names of what the folder holds, hidden files included.
    std::set<std::string> FolderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(SettingsFileTest, ValuesEditedByHandReplaceTheirSettingsAndTheFileStaysAsItIs) {
    // Edited by hand: comments, blank lines, CRLF, blanks around the '=', both forms of a
    // negative number.
    const std::string file =
        "zephra-settings 1\r\n"
        "# by hand\r\n"
        "\r\n"
        "  FlashLimit=33 \r\n"
        "PreconfiguredSound = \"Gale\"\n"
        "OldDataLimit = 0\n"
        "SoundLimit = 20000\n"
        "CheckOldData = -5\n"
        "TypeOfSound = 4294967295\n";
    WriteKeyFile(file);
    MonitorRecords records;
    records.settings = SettingsForSeed(7);  // what the dialog had when it opened

    LoadSettings(records);

    MonitorSettings expected = SettingsForSeed(7);
    expected.FlashLimit = 33;
    expected.PreconfiguredSound = "Gale";
    expected.OldDataLimit = 0;
    expected.SoundLimit = 20000;
    expected.CheckOldData = -5;
    expected.TypeOfSound = -1;
    EXPECT_TRUE(SameSettings(records.settings, expected));
    EXPECT_EQ(ReadKeyFile(), file);
}

TEST_F(SettingsFileTest, SaveThenLoadRestoresEverySettingFromItsOwnValue) {
    MonitorRecords records;
    records.settings.PlaySound = 0;
    records.settings.CheckOldData = 1;
    records.settings.FlashSpeed = 0;
    records.settings.FlashLimit = -7;
    records.settings.OldDataLimit = 10000;
    records.settings.SoundFileToPlay = "/home/me/My Sounds/gale.wav";
    records.settings.SoundLimit = 25;
    records.settings.TypeOfSound = 1;
    records.settings.PreconfiguredSound = "Foghorn";

    SaveSettings(records);

    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), records.settings));
    // In the order of writing, in a form a person can read and edit.
    EXPECT_EQ(ReadKeyFile(),
              "zephra-settings 1\n"
              "# One value a line: NAME = NUMBER (32 bits) or NAME = \"TEXT\".\n"
              "# In a text, \\\" is a quote, \\\\ a backslash and \\xHH the byte HH.\n"
              "PlaySound = 0\n"
              "CheckOldData = 1\n"
              "FlashSpeed = 0\n"
              "FlashLimit = -7\n"
              "OldDataLimit = 10000\n"
              "SoundFileToPlay = \"/home/me/My Sounds/gale.wav\"\n"
              "SoundLimit = 25\n"
              "TypeOfSound = 1\n"
              "PreconfiguredSound = \"Foghorn\"\n");
}

// A hand-edited file with one bad line: that line's value is lost, the others are read, as a
// damaged value costs only itself in the registry.
TEST_F(SettingsFileTest, ALineThatCannotBeReadCostsOnlyItsOwnValue) {
    struct Case {
        const char* lost;  // the value that is not read; empty when all are
        std::string from;
        std::string to;
    };
    const std::string sound = "PreconfiguredSound = \"Sound 6\"";
    const Case cases[] = {
        {"SoundLimit", "SoundLimit = 306", "SoundLimit 306"},
        {"FlashLimit", "FlashLimit = 106", "FlashLimit = 4294967296"},
        {"FlashLimit", "FlashLimit = 106", "FlashLimit = 106 # note"},
        {"FlashLimit", "FlashLimit = 106", "Flash Limit = 106"},
        {"FlashLimit", "FlashLimit = 106", "FlashLimit = 1O6"},
        {"PreconfiguredSound", sound + "\n", "PreconfiguredSound = \"Sou"},  // cut short
        {"PreconfiguredSound", sound, "PreconfiguredSound = \"a\\x00b\""},
        {"PreconfiguredSound", sound, "PreconfiguredSound = \"a\\qb\""},
        {"PreconfiguredSound", sound, "PreconfiguredSound = \"So\0und 6\""s},
        {"", "PlaySound = 0", "PlaySound = 0\nplaysound = 1"},  // a name twice: the first counts
        {"", "zephra-settings 1\n", ""},
        {"", "zephra-settings 1\n", "zephra-setings 1\n"},
    };
    MonitorRecords saved;
    saved.settings = SettingsForSeed(6);
    SaveSettings(saved);
    const std::string whole = ReadKeyFile();
    for (const Case& c : cases) {
        std::string file = whole;
        ASSERT_NE(file.find(c.from), std::string::npos) << c.from;
        file.replace(file.find(c.from), c.from.size(), c.to);
        WriteKeyFile(file);

        const MonitorSettings loaded = LoadIntoDefaults();

        MonitorSettings expected = SettingsForSeed(6);
        const std::string_view lost = c.lost;
        const MonitorSettings defaults;
        if (lost == "SoundLimit") {
            expected.SoundLimit = defaults.SoundLimit;
        } else if (lost == "FlashLimit") {
            expected.FlashLimit = defaults.FlashLimit;
        } else if (lost == "PreconfiguredSound") {
            expected.PreconfiguredSound = defaults.PreconfiguredSound;
        }
        EXPECT_TRUE(SameSettings(loaded, expected)) << file;
        EXPECT_EQ(ReadKeyFile(), file);
    }
}

TEST_F(SettingsFileTest, AFileThatIsNoKeyAtAllIsLeftAloneByLoading) {
    const std::string notAKey[] = {
        "zephra-settings 2\nFlashLimit = 30\n",  // a later format
        "\x7f"
        "ELF binary\n\x01\x02",
        "not a key\n",
    };
    for (const std::string& file : notAKey) {
        WriteKeyFile(file);
        MonitorRecords records;
        records.settings = SettingsForSeed(5);

        LoadSettings(records);

        EXPECT_TRUE(SameSettings(records.settings, SettingsForSeed(5))) << file;
        EXPECT_EQ(ReadKeyFile(), file);
    }
}

// Lets the test's process write files of at most this many bytes: writes beyond it fail as
// they do on a full disk. Unlike file modes, this stops root too.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST_F(SettingsFileTest, AFailedSaveLeavesTheStoredValuesAndTheSettingsAsTheyWere) {
    MonitorRecords records;
    records.settings = SettingsForSeed(1);
    SaveSettings(records);
    const std::string before = ReadKeyFile();
    const std::set<std::string> entries = FolderEntries();

    records.settings = SettingsForSeed(2);
    {
        const FileSizeLimit diskFull(64);
        SaveSettings(records);
    }

    EXPECT_EQ(ReadKeyFile(), before);
    EXPECT_EQ(FolderEntries(), entries);  // no temporary file left behind
    EXPECT_TRUE(SameSettings(records.settings, SettingsForSeed(2)));
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(1)));
}

TEST_F(SettingsFileTest, TwoCopiesSavingAtOnceLeaveOneWholeSet) {
    LoadIntoDefaults();  // the key exists before the savers start
    const pid_t first = testing::StartSaver({"save", "1", "150"});
    const pid_t second = testing::StartSaver({"save", "2", "150"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    // Meanwhile every load sees one whole set: never a torn file nor a mix of the two.
    int loads = 0;
    int mixed = 0;
    while (testing::IsRunning(first) || testing::IsRunning(second)) {
        const MonitorSettings loaded = LoadIntoDefaults();
        ++loads;
        if (!SameSettings(loaded, MonitorSettings{}) && !SameSettings(loaded, SettingsForSeed(1)) &&
            !SameSettings(loaded, SettingsForSeed(2))) {
            ++mixed;
        }
    }
    EXPECT_EQ(testing::WaitForSaver(first), 0);
    EXPECT_EQ(testing::WaitForSaver(second), 0);
    EXPECT_GT(loads, 0);
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";

    const MonitorSettings loaded = LoadIntoDefaults();
    EXPECT_TRUE(SameSettings(loaded, SettingsForSeed(1)) ||
                SameSettings(loaded, SettingsForSeed(2)));
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Zephra.conf", ".Zephra.conf.lock"}));
}

}  // namespace
}  // namespace zephra
