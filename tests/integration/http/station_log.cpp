/*
 * Turns the station's log into requests and finds headers in them. A line starting "# at=" opens a
 * request, the next line is its request line, those after it are its headers, and an empty line
 * ends it.
 */
#include "station_log.h"

#include <cstdio>
#include <fstream>

#include "core/text_scan.h"

namespace zephra::test {

std::vector<LoggedRequest> ReadStationLog(const std::filesystem::path& log) {
    std::vector<LoggedRequest> requests;
    std::ifstream file(log);
    std::string line;
    // Points into requests. emplace_back may move the elements, so the pointer is set anew right
    // after it.
    LoggedRequest* current = nullptr;
    while (std::getline(file, line)) {
        if (line.rfind("# at=", 0) == 0) {
            LoggedRequest& request = requests.emplace_back();
            std::sscanf(line.c_str(), "# at=%ld active=%d connection=%d", &request.atMs,
                        &request.active, &request.connection);
            current = &request;
        } else if (line.empty()) {
            current = nullptr;
        } else if (current != nullptr && current->requestLine.empty()) {
            current->requestLine = line;
        } else if (current != nullptr) {
            current->headerLines.push_back(line);
        }
    }
    return requests;
}

std::optional<std::string> HeaderValue(const LoggedRequest& request, std::string_view name) {
    for (const std::string_view line : request.headerLines) {
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualIgnoringAsciiCase(line.substr(0, colon), name)) {
            return std::string(TrimBlanks(line.substr(colon + 1), IsSpaceOrTab));
        }
    }
    return std::nullopt;
}

}  // namespace zephra::test
