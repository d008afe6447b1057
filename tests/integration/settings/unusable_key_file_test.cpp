// A key file that is no regular file of a sane size: loading and saving must neither block nor
// read without end, must leave the thing as it is, and must say so once.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>

#include "settings/settings_store.h"
#include "tests/integration/settings/bounded_child.h"
#include "tests/integration/settings/settings_folder.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using testing::SameSettings;
using testing::SettingsForSeed;

// Puts an odd object at the path of the settings file, runs a load, a save and a second load
// against it in a child with a deadline, then checks what the child said and what is left on disk.
// Each case pairs a function that makes the object with one that tells whether it is still as
// made. The child answers through its exit code: 10 if the first load changed the defaults, 11 if
// the last load lost the values in memory. The folder is built and removed in each round, so no
// case meets another's leftovers.
constexpr std::uintmax_t kHugeSize = std::uintmax_t{256} << 20;
constexpr char kHugeStart[] = "zephra-settings 1\nFlashLimit = 30\n";

class UnusableSettingsFileTest : public testing::SettingsFolderTest {};

// Start-up's load, a save from the dialog and the dialog's next load, as the applet runs them.
int LoadSaveLoad() {
    MonitorRecords records;
    LoadSettings(records);
    if (!SameSettings(records.settings, MonitorSettings{})) {
        return 10;
    }
    // The save cannot store these values, so the last load has to leave them in the records as
    // they are.
    records.settings = SettingsForSeed(3);
    SaveSettings(records);
    LoadSettings(records);
    return SameSettings(records.settings, SettingsForSeed(3)) ? 0 : 11;
}

TEST_F(UnusableSettingsFileTest, LoadingAndSavingLeaveItAloneWithoutBlockingAndSaySoOnce) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        std::function<bool(const std::filesystem::path&)> isUntouched;
    };
    const Case cases[] = {
        {"a link to /dev/zero",
         [](const std::filesystem::path& file) {
             std::filesystem::create_symlink("/dev/zero", file);
         },
         [](const std::filesystem::path& file) {
             return std::filesystem::is_symlink(file) &&
                    std::filesystem::read_symlink(file) == "/dev/zero";
         }},
        {"a FIFO", [](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); },
         [](const std::filesystem::path& file) {
             // Asks for the type without opening the FIFO, since opening it to read would wait for
             // a writer.
             return std::filesystem::symlink_status(file).type() ==
                    std::filesystem::file_type::fifo;
         }},
        {"a 256 MiB sparse file that starts as a key",
         [](const std::filesystem::path& file) {
             // The temporary stream closes at the end of this statement, so the text is on file
             // before the next line stretches it with zeros.
             std::ofstream(file) << kHugeStart;
             std::filesystem::resize_file(file, kHugeSize);
         },
         [](const std::filesystem::path& file) {
             std::string start(sizeof kHugeStart - 1, '\0');
             std::ifstream(file).read(start.data(), static_cast<std::streamsize>(start.size()));
             return std::filesystem::file_size(file) == kHugeSize && start == kHugeStart;
         }},
        {"a folder",
         [](const std::filesystem::path& file) {
             std::filesystem::create_directory(file);
             // The entry inside shows up a folder that was emptied or replaced by a new one.
             std::ofstream(file / "inside") << "kept";
         },
         [](const std::filesystem::path& file) {
             return std::filesystem::is_directory(file) &&
                    std::filesystem::directory_iterator(file)->path().filename() == "inside";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(Folder());
        c.make(KeyFile());

        const testing::ChildOutcome outcome = testing::RunBoundedChild(LoadSaveLoad);

        EXPECT_TRUE(outcome.finished) << "still blocked at the deadline";
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
        // One newline for three operations: the second and third must not repeat the message of
        // the first.
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1)
            << outcome.errors;
        EXPECT_NE(outcome.errors.find("Zephra.conf"), std::string::npos) << outcome.errors;
        EXPECT_TRUE(c.isUntouched(KeyFile()));
        std::set<std::string> others;
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            others.insert(entry.path().filename().string());
        }
        others.erase("Zephra.conf");
        // The lock file may stay behind. Any other name, such as that of a half-written copy,
        // fails the check.
        others.erase(".Zephra.conf.lock");
        EXPECT_TRUE(others.empty()) << *others.begin();
        std::filesystem::remove_all(Folder());
    }
}

}  // namespace
}  // namespace zephra
