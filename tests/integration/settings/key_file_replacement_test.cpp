// What a save leaves around the key file it replaces: the link and mode it had, no temporary
// files of earlier saves that died, and a copy of a file whose lines were not all read.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "settings/settings_store.h"
#include "tests/integration/settings/settings_folder.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using testing::SameSettings;
using testing::SettingsForSeed;

constexpr char kBackupName[] = "Zephra.conf.unreadable-lines";

class SettingsFileReplacementTest : public testing::SettingsFolderTest {
  protected:
    static void Save(int seed) {
        MonitorRecords records;
        records.settings = SettingsForSeed(seed);
        SaveSettings(records);
    }
    static MonitorSettings LoadIntoDefaults() {
        MonitorRecords records;
        LoadSettings(records);
        return records.settings;
    }
    static std::set<std::string> Entries(const std::filesystem::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    static std::string Contents(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path Root() const { return Folder().parent_path().parent_path(); }
};

TEST_F(SettingsFileReplacementTest, ASaveKeepsTheFilesModeAndReplacesALinksTargetBesideIt) {
    struct Case {
        const char* what;
        const char* link;  // what Zephra.conf points at; null for a plain file
        std::filesystem::perms mode;
    };
    const Case cases[] = {
        // A read-only one is not replaced at all: failed_save_test.cpp.
        {"a plain file of a mode of its own", nullptr, std::filesystem::perms(0604)},
        {"a relative link", "../../dotfiles/zephra.conf", std::filesystem::perms(0640)},
        {"an absolute link", "", std::filesystem::perms(0600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dotfiles = Root() / "dotfiles";
        std::filesystem::create_directories(Folder());
        std::filesystem::create_directories(dotfiles);
        std::filesystem::path target = KeyFile();
        std::filesystem::path link;
        if (c.link != nullptr) {
            target = dotfiles / "zephra.conf";
            link = *c.link == '\0' ? target : std::filesystem::path(c.link);
            std::filesystem::create_symlink(link, KeyFile());
        }
        std::ofstream(target) << "zephra-settings 1\nFlashLimit = 5\n";
        std::filesystem::permissions(target, c.mode);

        Save(2);

        EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(2)));
        EXPECT_EQ(std::filesystem::status(target).permissions(), c.mode);
        if (c.link != nullptr) {
            EXPECT_TRUE(std::filesystem::is_symlink(KeyFile()));
            EXPECT_EQ(std::filesystem::read_symlink(KeyFile()), link);
            EXPECT_EQ(Entries(dotfiles), std::set<std::string>{"zephra.conf"});
        }
        EXPECT_EQ(Entries(Folder()), (std::set<std::string>{"Zephra.conf", ".Zephra.conf.lock"}));
        std::filesystem::remove_all(Folder());
        std::filesystem::remove_all(dotfiles);
    }
}

TEST_F(SettingsFileReplacementTest, ASaveRemovesTheTemporariesOfDeadSaversButNotOfLivingOnes) {
    LoadIntoDefaults();
    for (const char* name : {".Zephra.conf.Ab12Cd", ".Zephra.conf.zzzzzz", ".Zephra.conf.HeLd01"}) {
        std::ofstream(Folder() / name) << "zephra-settings 1\nFlash";
    }
    // A saver still writing holds a lock on its temporary file.
    const int held = ::open((Folder() / ".Zephra.conf.HeLd01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::ofstream(Folder() / ".Zephra.conf.notes") << "the user's own";

    Save(2);
    ::close(held);

    EXPECT_EQ(Entries(Folder()),
              (std::set<std::string>{"Zephra.conf", ".Zephra.conf.lock", ".Zephra.conf.HeLd01",
                                     ".Zephra.conf.notes"}));
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(2)));
}

TEST_F(SettingsFileReplacementTest,
       SaversKilledMidSaveLeaveAWholeFileAndNothingThatOutlivesTheNextSave) {
    // The count of saves made so far, or -1 when the file holds none.
    const auto saves = [this] {
        const std::string file = ReadKeyFile();
        const std::size_t at = file.find("Saves = ");
        return at == std::string::npos ? -1 : std::stoi(file.substr(at + 8));
    };
    LoadIntoDefaults();
    for (int kill = 0; kill < 30; ++kill) {
        const int before = saves();
        const pid_t saver = testing::StartSaver({"count", "Saves", "1000000"});
        ASSERT_GT(saver, 0);
        // Killed once it is saving, at a different point of a save each time.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (saves() == before && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(kill * 100));
        ::kill(saver, SIGKILL);
        testing::WaitForSaver(saver);
        ASSERT_GT(saves(), before) << "the file is whole and holds the saves made";
    }

    Save(2);

    EXPECT_EQ(Entries(Folder()), (std::set<std::string>{"Zephra.conf", ".Zephra.conf.lock"}));
    EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(2)));
}

TEST_F(SettingsFileReplacementTest, ASaveOverLinesThatWereNotReadKeepsTheOldFileBesideIt) {
    const std::string damaged[] = {
        "zephra-settings 1\nFlashLimit = 30\nSoundLimit 12\n",
        "zephra-settings 2\nFlashLimit = 30\n",
        "\x7f"
        "ELF binary",
    };
    for (const std::string& file : damaged) {
        WriteKeyFile(file);

        Save(2);

        EXPECT_TRUE(SameSettings(LoadIntoDefaults(), SettingsForSeed(2))) << file;
        EXPECT_EQ(Contents(Folder() / kBackupName), file);
    }
    // One copy only, and a save over a file that was read whole leaves it as it is.
    Save(3);
    EXPECT_EQ(Contents(Folder() / kBackupName), damaged[2]);
    EXPECT_EQ(Entries(Folder()),
              (std::set<std::string>{"Zephra.conf", ".Zephra.conf.lock", kBackupName}));

    // Where no copy can be kept, the file is not replaced.
    std::filesystem::remove(Folder() / kBackupName);
    std::filesystem::create_directory(Folder() / kBackupName);
    WriteKeyFile(damaged[0]);
    Save(4);
    EXPECT_EQ(ReadKeyFile(), damaged[0]);
}

}  // namespace
}  // namespace zephra
