// The one-copy claim on Linux, in real processes: a lock file in the user's runtime folder, or
// else in the cache folder while that is the user's alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/instance.h"

namespace zephra::platform {
namespace {

// The claim's answer in a child process, as its exit code: 1 claimed, 0 refused.
int ClaimInChild(const char* display) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display, 1);
        _exit(ClaimOnlyInstance() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstanceClaim : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zephra-claim-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(InstanceClaim, OneCopyForEachDisplayAndADeadCopyHoldsNothing) {
    // A copy that holds the claim, alive until told to go.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        setenv("DISPLAY", ":7", 1);
        const char answer = ClaimOnlyInstance() ? '1' : '0';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, '1');

    EXPECT_EQ(ClaimInChild(":7"), 0) << "a second copy on the same display";
    EXPECT_EQ(ClaimInChild(":8"), 1) << "another display";

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(ClaimInChild(":7"), 1) << "the killed copy's claim went with it";
    close(ready[0]);
    close(ready[1]);
}

// The claim's answer in a child process with no runtime folder, as ClaimInChild gives it, and
// what the child wrote on standard error.
struct Fallback {
    int claimed;
    std::string said;
};

Fallback ClaimWithoutRuntimeFolder(const std::filesystem::path& folder, const char* display) {
    const std::filesystem::path said = folder / "said.txt";
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        setenv("DISPLAY", display, 1);
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        _exit(ClaimOnlyInstance() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(said);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The tests run as root: a folder or a file given to nobody (65534) stands for another user's.
constexpr uid_t kAnotherUser = 65534;

TEST_F(InstanceClaim, TheCacheFolderHoldsTheClaimWhenItIsTheUsersAlone) {
    const mode_t was = ::umask(0);
    const Fallback first = ClaimWithoutRuntimeFolder(folder_, ":5");
    ::umask(was);
    EXPECT_EQ(first.claimed, 1);
    EXPECT_EQ(first.said, "");
    EXPECT_EQ(ModeOf(folder_ / "cache"), 0700u) << "made under umask 000";
    EXPECT_EQ(ModeOf(folder_ / "cache" / "zephra"), 0700u) << "made under umask 000";
    // A copy that holds it: the next one is refused, silently, as with a runtime folder.
    const int fd = ::open((folder_ / "cache" / "zephra" / "zephra-_5.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const Fallback second = ClaimWithoutRuntimeFolder(folder_, ":5");
    EXPECT_EQ(second.claimed, 0);
    EXPECT_EQ(second.said, "");
    ::close(fd);
}

// Another user holds a lock where ours would be: in a cache folder that is not the user's
// alone, or as a lock file of its own in ours. The copy runs without the claim and says so.
TEST_F(InstanceClaim, AClaimThatAnotherUserCouldHoldIsNotTrusted) {
    struct Case {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t fileOwner;
    };
    for (const Case& c : {
             Case{"folder of another user", kAnotherUser, 0755, kAnotherUser},
             Case{"folder that others may write", ::geteuid(), 0777, kAnotherUser},
             Case{"folder that the group may write", ::geteuid(), 0770, ::geteuid()},
             Case{"lock file of another user", ::geteuid(), 0700, kAnotherUser},
         }) {
        const std::filesystem::path zephra = folder_ / "cache" / "zephra";
        std::filesystem::remove_all(folder_ / "cache");
        std::filesystem::create_directories(zephra);
        const std::filesystem::path lock = zephra / "zephra-_6.lock";
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::fchown(fd, c.fileOwner, c.fileOwner), 0) << c.name;
        ASSERT_EQ(::chown(zephra.c_str(), c.folderOwner, c.folderOwner), 0) << c.name;
        ASSERT_EQ(::chmod(zephra.c_str(), c.folderMode), 0) << c.name;
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << c.name;  // the other user's copy

        const Fallback copy = ClaimWithoutRuntimeFolder(folder_, ":6");
        EXPECT_EQ(copy.claimed, 1) << c.name;
        EXPECT_EQ(Lines(copy.said), 1) << c.name << ": " << copy.said;
        EXPECT_NE(copy.said.find("without the check for a second copy"), std::string::npos)
            << c.name << ": " << copy.said;
        ::close(fd);
    }
}

}  // namespace
}  // namespace zephra::platform
