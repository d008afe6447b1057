/*
 * Runs the station as a child process and reads back what it logged. The constructor spawns it on
 * port 0 and learns the real port from the first line on its standard output, so Port() is valid
 * as soon as construction succeeds. Requests() and WaitForRequests() parse the log file afresh on
 * each look, and the destructor ends the child and checks its exit status.
 */
#include "station_process.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zephra::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zephra-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failed removal instead of throwing it out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The object's address in the log's name keeps stations that live at the same time in one folder
// apart.
StationProcess::StationProcess(const std::filesystem::path& folder,
                               const std::vector<std::string>& options)
    : log_(folder /
           ("station-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log")) {
    std::vector<std::string> arguments{ZEPHRA_STATION_PATH, "--port", "0", "--log", log_.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of arguments, so arguments must not change from here until the
    // spawn.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write end open, read() would never report the end of the output if
    // the child died early.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        throw std::runtime_error("cannot start the station");
    }
    // "listening on 127.0.0.1:PORT"
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{output[0], POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop look at its deadline even when the station
        // stays silent.
        if (poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char chunk[128];
        const ssize_t got = read(output[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        line.append(chunk, static_cast<std::size_t>(got));
    }
    close(output[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        throw std::runtime_error("the station did not start: " + line);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

StationProcess::~StationProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // A station that did not end cleanly (a sanitizer's report, say) fails the test.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the station ended with status " << status;
        }
    }
}

std::vector<LoggedRequest> StationProcess::Requests() const {
    return ReadStationLog(log_);
}

// The count is looked at before the deadline, so even a timeout of 0 gets one look at the log.
bool StationProcess::WaitForRequests(std::size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Requests().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::uint16_t UnusedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the address, so bind picks a free one and getsockname tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);  // nothing listens there now
    return ntohs(address.sin_port);
}

void UseNoProxy() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
}

}  // namespace zephra::test
