/*
 * Splits an address text into host and port by its brackets and colons, then checks the host for
 * emptiness and hands the port text to ParsePort. Where no port is given, the port keeps its
 * default of 0.
 */
#include "polling/data_server.h"

#include <algorithm>

#include "core/text_scan.h"

namespace zephra {
namespace {

std::optional<std::uint16_t> ParsePort(std::string_view digits) {
    // At most five digits keeps the value at 99999 or less, so the sum cannot overflow; "00080"
    // gives 80, "000080" is refused.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<DataServer> ParseDataServer(std::string_view text) {
    DataServer server;
    std::string_view portText;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // For "[::1]:80", close is 4: the host is "::1" and rest is ":80".
        server.host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) {
                return std::nullopt;
            }
            portText = rest.substr(1);
        }
    } else if (const auto colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        server.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    } else {
        server.host = text;  // a name, or a v6 address without brackets
    }
    if (server.host.empty()) {
        return std::nullopt;
    }
    // "host" and "host:" both leave portText empty; the trailing colon sends the second to
    // ParsePort, which refuses empty digits.
    if (!portText.empty() || text.ends_with(':')) {
        const auto port = ParsePort(portText);
        if (!port) {
            return std::nullopt;
        }
        server.port = *port;
    }
    return server;
}

}  // namespace zephra
