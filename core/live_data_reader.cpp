#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "core/live_data.h"
#include "core/text_scan.h"

namespace zephra {

namespace {

struct LiveKey {
    std::string_view section;
    std::string_view key;
};

// The seven values of a reading, in the order they are stored.
constexpr std::array<LiveKey, 7> kLiveKeys = {{
    {"Time", "Date"},
    {"Time", "Time"},
    {"Wind", "Current"},
    {"Wind", "wind direction"},
    {"Gust", "current"},
    {"Gust", "high"},
    {"Gust", "time high"},
}};

// Where each of the seven goes: a text buffer or an integer.
struct LiveTarget {
    char (*text)[kReadingTextSize];
    std::int32_t* integer;
};

// One pair of matching quotation marks around a value is not part of it: the reader keeps the
// rules of Windows' profile-file reader (GetPrivateProfileStringA), which takes them off.
std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::int32_t SaturateToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The raw values of the seven keys: the first occurrence of each key wins, found in any section
// line of its name, in file order.
using FoundValues = std::array<std::optional<std::string_view>, kLiveKeys.size()>;

void TakeKeyLine(std::string_view section, std::string_view line, FoundValues& found) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;  // a line without "=" gives no value
    }
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    for (std::size_t i = 0; i < kLiveKeys.size(); ++i) {
        if (!found[i] && EqualIgnoringAsciiCase(kLiveKeys[i].section, section) &&
            EqualIgnoringAsciiCase(kLiveKeys[i].key, name)) {
            found[i] = value;
        }
    }
}

FoundValues ScanLiveData(std::string_view text) {
    FoundValues found;
    std::optional<std::string_view> section;  // none before the first section line
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);

        line = TrimBlanks(line);  // also the carriage return of a CR LF line end
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                section = TrimBlanks(line.substr(1, close - 1));
                continue;
            }
            // Without its "]" the line is no section line; it is read as a key line below.
        }
        // Comment lines (";") need no rule of their own: no key of ours starts with ";".
        if (section) {
            TakeKeyLine(*section, line, found);
        }
    }
    return found;
}

}  // namespace

void ReadLiveDataText(std::string_view text, WindState& state) {
    // The text ends at its first zero byte, as it does for every C-string reader of the file.
    text = text.substr(0, text.find('\0'));
    const FoundValues found = ScanLiveData(text);

    const std::array<LiveTarget, kLiveKeys.size()> targets = {{
        {&state.date, nullptr},
        {&state.time, nullptr},
        {nullptr, &state.speed},
        {&state.direction, nullptr},
        {nullptr, &state.gust},
        {nullptr, &state.peakGust},
        {&state.peakGustTime, nullptr},
    }};
    for (std::size_t i = 0; i < kLiveKeys.size(); ++i) {
        const std::string_view value = found[i] ? WithoutQuotes(*found[i]) : std::string_view();
        if (targets[i].text) {
            StoreReadingText(*targets[i].text, value);
        } else {
            // An empty value counts as missing; numbers beyond 32 bits saturate.
            *targets[i].integer = value.empty() ? -1 : SaturateToInt32(LeadingDecimal(value));
        }
    }
}

}  // namespace zephra
