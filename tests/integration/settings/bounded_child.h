// Runs a piece of a test in a forked child under a deadline and a cap on its memory, so that a
// load that blocks or reads without end fails the test instead of hanging the suite or
// exhausting the machine. The bounds are for hangs and runaways, not for speed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace zephra::testing {

struct ChildOutcome {
    bool finished = false;  // false: killed at the deadline
    int exitCode = -1;      // -1 when it did not exit normally
    std::string errors;     // what it wrote to standard error
};

// The address space may grow by this much over what the child starts with (sanitizers reserve
// terabytes up front, so the cap is relative).
inline void CapAddressSpaceGrowth(rlim_t headroom) {
    std::ifstream status("/proc/self/status");
    std::string word;
    rlim_t kilobytes = 0;
    while (status >> word) {
        if (word == "VmSize:") {
            status >> kilobytes;
            break;
        }
    }
    const rlimit limit{kilobytes * 1024 + headroom, kilobytes * 1024 + headroom};
    ::setrlimit(RLIMIT_AS, &limit);
}

// body's result is the child's exit code; 99 when it throws.
inline ChildOutcome RunBoundedChild(const std::function<int()>& body,
                                    std::chrono::seconds deadline = std::chrono::seconds(20)) {
    int errorPipe[2];
    if (::pipe(errorPipe) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errorPipe[0]);
        ::dup2(errorPipe[1], STDERR_FILENO);
        ::close(errorPipe[1]);
        CapAddressSpaceGrowth(rlim_t{512} << 20);
        int code = 99;  // what escapes body would end the applet too
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(errorPipe[1]);
    ChildOutcome outcome;
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd ready{errorPipe[0], POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[512];
        const ssize_t got = ::read(errorPipe[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;  // the child has gone
        }
        outcome.errors.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(errorPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.finished = !killed;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace zephra::testing
