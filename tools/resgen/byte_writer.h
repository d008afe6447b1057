// Little- and big-endian byte appending for the file writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zephra::resgen {

using Bytes = std::vector<std::uint8_t>;

inline void PutU8(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
}
inline void PutLe16(Bytes& out, std::uint32_t value) {
    PutU8(out, value & 0xFFu);
    PutU8(out, (value >> 8) & 0xFFu);
}
inline void PutLe32(Bytes& out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFFu);
    PutLe16(out, value >> 16);
}
inline void PutBe32(Bytes& out, std::uint32_t value) {
    PutU8(out, value >> 24);
    PutU8(out, (value >> 16) & 0xFFu);
    PutU8(out, (value >> 8) & 0xFFu);
    PutU8(out, value & 0xFFu);
}
// One byte at a time: GCC 12 at -O3 mistakes a range insert here for an overflow.
inline void PutText(Bytes& out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// Writes the bytes to the file, creating its folders; throws on failure.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace zephra::resgen
