// The poll's scratch copy on Linux: the user's alone, whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace zephra::test {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type and keeps the permission and special bits, so a plain folder compares as
    // 0700.
    return info.st_mode & 07777;
}

TEST(ScratchFileTest, FoldersAndCopyAreTheUsersAloneUnderUmaskZero) {
    char root[] = "/tmp/zephra-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    // A zero umask masks nothing, so the modes checked below come from ReplaceFileContents itself.
    const mode_t was = ::umask(0);
    const fs::path path = fs::path(root) / "cache" / "zephra" / "windlog.ini";
    // The first call must make both folders; the second meets an existing file, so the mode
    // checked is the one left after a replacement.
    const bool written = platform::ReplaceFileContents(path.string(), "[Wind]\r\nCurrent=7\r\n");
    const bool rewritten = platform::ReplaceFileContents(path.string(), "[Wind]\r\nCurrent=8\r\n");
    ::umask(was);
    EXPECT_TRUE(written && rewritten);
    EXPECT_EQ(ModeOf(path.parent_path().parent_path()), 0700u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    fs::remove_all(root);
}

}  // namespace
}  // namespace zephra::test
