#include "platform/posix/tip_text.h"

#include <array>
#include <cstdint>

namespace zephra::platform {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The second byte's range where the lead narrows it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0;
        case 0xED:
            return second <= 0x9F;
        case 0xF0:
            return second >= 0x90;
        case 0xF4:
            return second <= 0x8F;
        default:
            return true;
    }
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// 0x80 to 0x9F of Windows-1252; the five bytes it leaves undefined show as the replacement mark.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F) {
            AppendUtf8(out, kWindows1252High[byte - 0x80]);
        } else {
            AppendUtf8(out, byte);  // the rest of the page is Latin-1
        }
    }
    return out;
}

}  // namespace

std::string TipTextAsUtf8(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    bool sawSequence = false;  // a whole multi-byte character: the text speaks UTF-8
    bool droppedCut = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            utf8 += bytes[i++];
            continue;
        }
        const std::size_t length = SequenceLength(lead);
        if (length == 0) {
            return FromWindows1252(bytes);
        }
        std::size_t have = 1;
        while (have < length && i + have < bytes.size() &&
               IsContinuation(static_cast<unsigned char>(bytes[i + have])) &&
               (have > 1 || SecondByteFits(lead, static_cast<unsigned char>(bytes[i + 1])))) {
            ++have;
        }
        if (have == length) {
            utf8.append(bytes.substr(i, length));
            sawSequence = true;
        } else if (i + have < bytes.size() &&
                   IsContinuation(static_cast<unsigned char>(bytes[i + have]))) {
            return FromWindows1252(bytes);  // a continuation byte where none fits
        } else {
            droppedCut = true;  // a character cut short by a length limit
        }
        i += have;
    }
    if (droppedCut && !sawSequence) {
        // Nothing says UTF-8: an 8-bit text whose accented letters look like cut characters.
        return FromWindows1252(bytes);
    }
    return utf8;
}

std::string ShownText(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u;
        };
        if (byte < 0x20 || byte == 0x7F) {
            continue;
        }
        if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            ++i;  // U+0080 to U+009F
            continue;
        }
        if (byte == 0xE2 && ((next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) ||
                             (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9))) {
            i += 2;
            continue;
        }
        shown += utf8[i];
    }
    return shown;
}

}  // namespace zephra::platform
