// Small scanners over 8-bit text, independent of the C library's locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/monitor_state.h"

namespace zephra {

// The blanks of the "C" locale: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A reading buffer up to its zero, never past its 20 bytes.
std::string_view ReadingTextView(const char (&buffer)[kReadingTextSize]);

std::string_view TrimBlanks(std::string_view text);

// An optional "+" or "-", then decimal digits up to the first other character; no digits gives
// 0. Values beyond the 64-bit range saturate, so any number of digits is safe.
std::int64_t LeadingDecimal(std::string_view text);

}  // namespace zephra
