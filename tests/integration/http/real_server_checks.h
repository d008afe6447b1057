// The HTTP layer against real servers written by others (nginx, and tinyproxy or microsocks on
// the way), as real_servers_run starts them; the tests of both backends check alike, each
// setting its proxy as its system does before a check.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace zephra::test {

struct RealServers {
    std::uint16_t server = 0;     // nginx, on 127.0.0.1 and [::1]
    std::uint16_t proxy = 0;      // tinyproxy, on 127.0.0.1
    std::uint16_t socks = 0;      // microsocks, on 127.0.0.1
    std::string socksLogin;       // "user:password" it wants
    std::filesystem::path files;  // the folder nginx serves as /WX
    std::filesystem::path log;    // nginx's log: connection, its request count, status,
                                  // Transfer-Encoding, Via, request
};

// None when the test was not started through real_servers_run.
std::optional<RealServers> RealServersFromEnvironment();

struct RealCase {
    const char* name;
    const char* host;  // of the data server
    const char* path;
    std::uint32_t status;
    const char* file;  // the served file whose first 8191 bytes the body is; null: not checked
    bool chunked;      // nginx sent it in chunks
};

void PrintTo(const RealCase& c, std::ostream* out);

inline constexpr RealCase kRealAnswers[] = {
    {"live_data", "127.0.0.1", "WX/livedata.txt", 200, "livedata.txt", false},
    {"twenty_kb_cut_at_8191", "127.0.0.1", "WX/big.txt", 200, "big.txt", false},
    {"empty", "127.0.0.1", "WX/empty.txt", 200, "empty.txt", false},
    {"not_found", "127.0.0.1", "WX/missing.txt", 404, nullptr, false},
    {"redirect_not_followed", "127.0.0.1", "WX/moved.txt", 302, nullptr, false},
    {"chunked", "127.0.0.1", "WX/chunked.txt", 200, "chunked.txt", true},
    {"ipv6", "[::1]", "WX/livedata.txt", 200, "livedata.txt", false},
};

// One poll's request for c.path, in a session of its own: the status, the body byte for byte,
// and in nginx's log the one request it made (a redirect is not followed), through tinyproxy
// when viaHttpProxy (its Via header shows it).
void ExpectRealAnswer(const RealServers& servers, const RealCase& c, bool viaHttpProxy);

// Three polls on one connection. Where the connection reaches nginx as one (straight, or relayed
// by a SOCKS proxy) kept is true and its log shows the three on one kept connection; tinyproxy
// makes a connection of its own for each. between: the pause before each later poll (real polls
// are minutes apart).
void ExpectThreePollsOnOneConnection(const RealServers& servers, bool kept, bool viaHttpProxy,
                                     std::chrono::milliseconds between = {});

}  // namespace zephra::test
