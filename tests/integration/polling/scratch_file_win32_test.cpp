// The poll's scratch copy at its Windows place, through std::filesystem as mingw builds it:
// replaced whole, and when the folder may not be written, refused with nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/paths.h"
#include "polling/scratch_file.h"

namespace zephra::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int LeftoverTemporaries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().rfind("windlog.ini.tmp", 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST(ScratchFileTest, TheCopyAtItsWindowsPlaceIsReplacedWhole) {
    const fs::path path = platform::ScratchFilePath();
    ASSERT_EQ(path, fs::path("C:\\windlog.ini"));
    ASSERT_TRUE(ReplaceScratchFile(path, "a longer first body\r\n"));
    ASSERT_TRUE(ReplaceScratchFile(path, "second"));
    EXPECT_EQ(Read(path), "second");
    EXPECT_EQ(LeftoverTemporaries(path.parent_path()), 0);
    fs::remove(path);
}

TEST(ScratchFileTest, AFolderThatMayNotBeWrittenRefusesTheCopyAndKeepsNoTemporary) {
    // Wine leaves the Windows access rules to the Unix ones, and these tests may run as root:
    // /proc, which takes no new files from anyone, stands in for C:\ under a standard user.
    const fs::path folder("Z:\\proc");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(ReplaceScratchFile(folder / "windlog.ini", "body"));
    EXPECT_FALSE(fs::exists(folder / "windlog.ini"));
    EXPECT_EQ(LeftoverTemporaries(folder), 0);
}

}  // namespace
}  // namespace zephra::test
