/*
 * Cuts views out of 8-bit text and reads decimal numbers from it. The views point into the
 * caller's bytes and last only as long as those do. Both number readers end in LeadingDecimal,
 * which reports no errors: a result of 0 may mean a zero or no digits.
 */
#include "core/text_scan.h"

#include <algorithm>
#include <limits>

namespace zephra {

std::string_view ReadingTextView(const char (&buffer)[kReadingTextSize]) {
    const char* end = std::find(buffer, buffer + kReadingTextSize, '\0');
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

std::string_view TrimBlanks(std::string_view text, bool (*isBlank)(char)) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::int64_t LeadingDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The magnitude stops growing at 2^63, which is enough to saturate either way.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (!IsAsciiDigit(c)) {
            break;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Dividing the limit tests for overflow before multiplying. 922337203685477580 followed by
        // 8 passes and gives exactly 2^63; followed by 9 it is set to kLimit, where further digits
        // keep it.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    if (negative) {
        // 2^63 does not fit a positive int64_t, so the minimum is returned directly instead of by
        // negation.
        return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(magnitude);
}

std::int64_t AtoiValue(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return LeadingDecimal(text);
}

}  // namespace zephra
