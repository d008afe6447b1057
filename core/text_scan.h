// Small scanners over 8-bit text, independent of the C library's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/monitor_state.h"

namespace zephra {

// Everything here is ASCII only: Qt calls setlocale, after which the C library's tolower,
// isspace and isdigit answer by the user's locale, and a byte above 127 may become a letter or a
// blank. Every case-insensitive compare, trim and digit test of the program is one of these.

// The blanks of the "C" locale: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The blanks inside a line: HTTP's optional white space, a key file's and a typed number's.
constexpr bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsAsciiHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for the case of the letters A to Z; every other byte stands for itself.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// A reading buffer up to its zero, never past its 20 bytes.
std::string_view ReadingTextView(const char (&buffer)[kReadingTextSize]);

// text without the blanks at either end; which bytes count as blanks is the caller's rule (the
// C locale's unless told).
std::string_view TrimBlanks(std::string_view text, bool (*isBlank)(char) = IsBlank);

// An optional "+" or "-", then decimal digits up to the first other character; no digits gives
// 0. Values beyond the 64-bit range saturate, so any number of digits is safe.
std::int64_t LeadingDecimal(std::string_view text);

// The C library's atoi rule: the blanks before the number, then LeadingDecimal. Saturates
// instead of overflowing.
std::int64_t AtoiValue(std::string_view text);

}  // namespace zephra
