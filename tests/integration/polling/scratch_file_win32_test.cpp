// The poll's scratch copy at its Windows place, through the Win32 file calls:
// replaced whole, and when the folder may not be written, refused with nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "platform/files.h"
#include "platform/paths.h"

namespace zephra::test {
namespace {

namespace fs = std::filesystem;
using platform::ReplaceFileContents;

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
    const std::string path = platform::ScratchFilePath();
    ASSERT_EQ(path, "C:\\windlog.ini");
    ASSERT_TRUE(ReplaceFileContents(path, "a longer first body\r\n"));
    ASSERT_TRUE(ReplaceFileContents(path, "second"));
    EXPECT_EQ(Read(path), "second");
    EXPECT_EQ(LeftoverTemporaries(fs::path(path).parent_path()), 0);
    fs::remove(path);
}

// A reader that holds the file open lets others write it but not delete or rename over it: the
// replace is refused, and the body is written in place. A reader that lets nobody write keeps
// the old body, and no temporary is left either way.
TEST(ScratchFileTest, AReaderHoldingTheFileOpenStillSeesTheNextBody) {
    const std::string path = platform::ScratchFilePath();
    ASSERT_TRUE(ReplaceFileContents(path, "the first body, longer than the next\r\n"));
    struct Case {
        DWORD readerSharing;
        bool written;
        const char* body;
    };
    const Case cases[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE, true, "the next body"},
        {FILE_SHARE_READ, false, "never stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string before = Read(path);
        HANDLE reader = ::CreateFileA(path.c_str(), GENERIC_READ, c.readerSharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReplaceFileContents(path, c.body), c.written);
        char seen[64] = {};
        DWORD got = 0;
        EXPECT_TRUE(::ReadFile(reader, seen, sizeof seen - 1, &got, nullptr));
        ::CloseHandle(reader);
        const std::string want = c.written ? std::string(c.body) : before;
        EXPECT_EQ(std::string(seen, got), want) << "what the reader reads";
        EXPECT_EQ(Read(path), want);
        EXPECT_EQ(LeftoverTemporaries(fs::path(path).parent_path()), 0);
    }
    fs::remove(path);
}

TEST(ScratchFileTest, AFolderThatMayNotBeWrittenRefusesTheCopyAndKeepsNoTemporary) {
    // Wine leaves the Windows access rules to the Unix ones, and these tests may run as root:
    // /proc, which takes no new files from anyone, stands in for C:\ under a standard user.
    const fs::path folder("Z:\\proc");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(ReplaceFileContents((folder / "windlog.ini").string(), "body"));
    EXPECT_FALSE(fs::exists(folder / "windlog.ini"));
    EXPECT_EQ(LeftoverTemporaries(folder), 0);
}

}  // namespace
}  // namespace zephra::test
