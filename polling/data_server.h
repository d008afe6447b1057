// Where the data server is: host name and port, as the build fixes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephra {

struct DataServer {
    std::string host;
    std::uint16_t port = 0;  // 0: the default HTTP port, 80
};

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; a bare v6 address has no port.
// nullopt when there is no host or the port is no number from 0 to 65535.
std::optional<DataServer> ParseDataServer(std::string_view text);

}  // namespace zephra
