// A save that cannot be made says so, with the system's reason, and leaves the file as it was:
// a full disk, a read-only file, a read-only file system. The disk is a small tmpfs of the
// test's own, mounted in a mount namespace of a child's own.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>

#include "settings/settings_store.h"
#include "tests/integration/settings/bounded_child.h"
#include "tests/integration/settings/settings_folder.h"
#include "tests/integration/settings/settings_sets.h"

namespace zephra {
namespace {

using testing::SameSettings;
using testing::SettingsForSeed;

// The child's exit codes beside 0 (as expected): 1 not as expected, 2 cannot be arranged here.
constexpr int kNotAsExpected = 1;
constexpr int kCannotArrange = 2;

class FailedSaveTest : public testing::SettingsFolderTest {
  protected:
    // Saves seed 1, breaks the place the way break_ says, then saves seed 2: that save must fail
    // with a reason holding `reason` and the file's name, and the file must still load as seed 1.
    // Run in a child, so that the mounts and their namespace go with it.
    int SaveThatFails(const std::function<bool()>& breakIt, const std::string& reason) const {
        MonitorRecords records;
        records.settings = SettingsForSeed(1);
        if (!SaveSettings(records).saved || !breakIt()) {
            return kCannotArrange;
        }
        records.settings = SettingsForSeed(2);
        const SaveOutcome outcome = SaveSettings(records);
        for (std::FILE* out : {stdout, stderr}) {
            std::fprintf(out, "saved %d: %s\n", outcome.saved ? 1 : 0, outcome.reason.c_str());
            std::fflush(out);
        }
        if (outcome.saved || outcome.reason.find(reason) == std::string::npos ||
            outcome.reason.find("Zephra.conf") == std::string::npos) {
            return kNotAsExpected;
        }
        MonitorRecords loaded;
        LoadSettings(loaded);
        return SameSettings(loaded.settings, SettingsForSeed(1)) ? 0 : kNotAsExpected;
    }

    // The config folder on a tmpfs of this size, in a mount namespace of the calling child's own.
    bool MountSmallDisk(const char* size) const {
        const std::filesystem::path config = Folder().parent_path();
        std::filesystem::create_directories(config);
        const std::string options = std::string("size=") + size + ",mode=0700";
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("zephra-test", config.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }

    void ExpectOutcome(const testing::ChildOutcome& outcome) const {
        ASSERT_TRUE(outcome.finished);
        if (outcome.exitCode == kCannotArrange) {
            GTEST_SKIP() << "needs a mount namespace and tmpfs: " << outcome.errors;
        }
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    }
};

TEST_F(FailedSaveTest, AFullDiskIsToldAndTheFileStaysAsItWas) {
    ExpectOutcome(testing::RunBoundedChild([this] {
        if (!MountSmallDisk("64k")) {
            return kCannotArrange;
        }
        return SaveThatFails(
            [this] {
                // Every block taken: the next write of the settings finds none.
                std::FILE* filler = std::fopen((Folder().parent_path() / "filler").c_str(), "w");
                const std::string block(4096, 'x');
                while (filler != nullptr &&
                       std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                       std::fflush(filler) == 0) {
                }
                if (filler == nullptr) {
                    return false;
                }
                std::fclose(filler);
                return true;
            },
            "No space left on device");
    }));
}

TEST_F(FailedSaveTest, AReadOnlyFileIsToldAndLeftAsItWas) {
    ExpectOutcome(testing::RunBoundedChild([this] {
        return SaveThatFails(
            [this] {
                std::filesystem::permissions(KeyFile(), std::filesystem::perms(0444));
                return true;
            },
            "Permission denied");
    }));
    EXPECT_EQ(std::filesystem::status(KeyFile()).permissions(), std::filesystem::perms(0444));
}

TEST_F(FailedSaveTest, AReadOnlyFileSystemIsToldAndTheFileStaysAsItWas) {
    ExpectOutcome(testing::RunBoundedChild([this] {
        if (!MountSmallDisk("1m")) {
            return kCannotArrange;
        }
        return SaveThatFails(
            [this] {
                return ::mount(nullptr, Folder().parent_path().c_str(), nullptr,
                               MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            },
            "Read-only file system");
    }));
}

}  // namespace
}  // namespace zephra
