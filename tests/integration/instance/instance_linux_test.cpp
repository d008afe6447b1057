// The one-copy claim on Linux, in real processes: a lock file in the user's runtime folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        m_folder = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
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

}  // namespace
}  // namespace zephra::platform
