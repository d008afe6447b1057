// The station simulator's request log, as both the Linux and the Windows tests read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephra::test {

// One request as the station logged it.
struct LoggedRequest {
    long atMs = 0;       // since the station started
    int active = 0;      // requests being answered when it arrived, itself included
    int connection = 0;  // the station's number of the connection it came on
    std::string requestLine;
    std::vector<std::string> headerLines;  // as received
};

std::vector<LoggedRequest> ReadStationLog(const std::filesystem::path& log);

// The value of the request's first header of that name (any case), without the blanks around
// it; none when it has no such header.
std::optional<std::string> HeaderValue(const LoggedRequest& request, std::string_view name);

}  // namespace zephra::test
