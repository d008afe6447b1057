/*
 * Turns the station's text log into request records, each begun by a "# at=" line, followed by the
 * request line and headers and ended by an empty line, and looks up headers in them.
 */
#include "station_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace zephra::test {

// A log that cannot be opened gives an empty list, so it can be polled before the station has
// written it.
std::vector<LoggedRequest> ReadStationLog(const std::filesystem::path& log) {
    std::vector<LoggedRequest> requests;
    std::ifstream file(log);
    std::string line;
    // Points into the vector, whose growth may move the records; it is therefore set anew right
    // after each emplace_back.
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
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    for (const std::string& line : request.headerLines) {
        // Without a colon the field is the whole line, which the size check below skips.
        const std::string_view field(line.data(), std::min(line.find(':'), line.size()));
        if (field.size() == line.size() || field.size() != name.size() ||
            !std::equal(field.begin(), field.end(), name.begin(), sameLetter)) {
            continue;
        }
        std::string value = line.substr(field.size() + 1);
        // An all-blank value becomes empty here, and the next erase then starts at npos + 1, which
        // is 0.
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        return value;
    }
    return std::nullopt;
}

}  // namespace zephra::test
