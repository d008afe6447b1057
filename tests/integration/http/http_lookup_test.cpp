// A name server that never answers: the lookups that the exchanges give up on are not left
// behind one for each poll; the next exchange waits for the one still running.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/http.h"
#include "poll_request.h"
#include "silent_name_server.h"
#include "station_process.h"

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;

std::size_t Entries(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// In network and mount namespaces of its own, with a name server on loopback that takes the
// questions and never answers. Exit codes: 0 passed, 1 failed, 2 cannot be arranged.
int ExchangesWithAHangingNameServer(const std::filesystem::path& folder) {
    if (!test::EnterWorldWithSilentNameServer(folder, "timeout:30 attempts:1")) {
        return 2;
    }

    InternetTimeouts deadline;
    deadline.exchange = 100ms;
    CInternetSession session("Zephra", 1, kInternetOpenTypeDirect, deadline);
    auto connection = session.GetHttpConnection("station.zephra.test", 0);
    // A first thread started and ended, so that a sanitizer's own helper thread, which comes
    // with the first, is there before the count.
    std::thread([] {}).join();
    const std::size_t threads = Entries("/proc/self/task");
    const std::size_t descriptors = Entries("/proc/self/fd");
    int timedOut = 0;
    for (int exchange = 0; exchange < 30; ++exchange) {
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", test::kPollFlags);
        try {
            request->SendRequest();
        } catch (const CInternetException& error) {
            timedOut += error.m_dwError == kErrorTimeout ? 1 : 0;
        }
    }
    const std::size_t threadsLeft = Entries("/proc/self/task") - threads;
    const std::size_t descriptorsLeft = Entries("/proc/self/fd") - descriptors;
    std::fprintf(stderr, "30 exchanges (%d timed out) left %zu threads and %zu descriptors\n",
                 timedOut, threadsLeft, descriptorsLeft);
    // The one lookup still running: its thread, its descriptor, its socket to the name server.
    return timedOut == 30 && threadsLeft <= 1 && descriptorsLeft <= 2 ? 0 : 1;
}

TEST(HttpLookups, AtMostOneIsLeftRunningWhateverTheExchangesGiveUpOn) {
    test::TempFolder folder;
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        _exit(ExchangesWithAHangingNameServer(folder.Path()));
    }
    close(errors[1]);
    std::string said;
    char chunk[256];
    for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;) {
        said.append(chunk, static_cast<std::size_t>(got));
    }
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "needs network and mount namespaces";
    }
    std::cout << "[ lookups  ] " << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
}

}  // namespace
}  // namespace zephra::platform
