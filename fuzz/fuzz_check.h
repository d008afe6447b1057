// What the fuzz targets share. A broken rule in a fuzz target is a crash, so that libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zephra::fuzz {

inline void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

// text with the letters a to z made capitals: the input that case-insensitive names must read
// alike. Written out here, not taken from the code under test.
inline std::string UppercaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace zephra::fuzz
