// What an applet is built for: the data server it talks to and the time between its polls.
// Each applet brings its own definition, generated from its build settings, so that the rest of
// the program is compiled once for all of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace zephra {

struct BuildConfig {
    std::string_view dataServer;  // host, host:port, [v6 address] or [v6 address]:port
    std::uint32_t pollIntervalMs;
};

const BuildConfig& TheBuildConfig();

}  // namespace zephra
