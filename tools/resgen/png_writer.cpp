/*
 * Encodes pictures as 8-bit palette PNG files with its own deflate compressor. EncodePng turns RGB
 * pixels into a palette and indices and hands them to EncodePalettedPng, which writes the chunks
 * in the order the format demands. The pixel rows, each led by a filter byte, go through Zlib,
 * which finds repeats and sends literals and matches through PutSymbol and PutMatch to a
 * BitWriter. PutChunk frames each piece with its length and checksum.
 */
#include "png_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace zephra::resgen {
namespace {

// Passing an earlier result as crc continues the checksum over more data, because the inversion at
// the end is undone at the start; 0 begins a new one.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                // The polynomial is in reversed bit order, to go with the shift to the right.
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers the type and the data, so those two
// are joined first.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed;
    PutText(typed, type);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBe32(out, Crc32(typed.data(), typed.size()));
}

// Packs bits into bytes from the lowest bit up and appends each byte once it is full. It holds a
// reference to the output, which must outlive it, and nothing else should append there until Flush
// has written the last partial byte.
class BitWriter {
  public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    void Bits(std::uint32_t value, int count) {  // least significant bit first
        for (int i = 0; i < count; ++i) {
            Bit((value >> i) & 1u);
        }
    }
    void Code(std::uint32_t code, int length) {  // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i) {
            Bit((code >> i) & 1u);
        }
    }
    // Unused high bits of the last byte stay zero. With no bits pending nothing is written, so a
    // stream that ends on a byte boundary gets no extra byte.
    void Flush() {
        if (used_ > 0) {
            out_.push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }

  private:
    void Bit(std::uint32_t bit) {
        current_ = static_cast<std::uint8_t>(current_ | (bit << used_));
        if (++used_ == 8) {
            Flush();
        }
    }
    Bytes& out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed Huffman code of a literal/length symbol.
void PutSymbol(BitWriter& bits, std::uint32_t symbol) {
    // Symbols 0 to 255 are literal bytes, 256 ends the block and 257 upwards are match lengths.
    // Symbol 144 is the first to need 9 bits and goes out as 0x190.
    if (symbol < 144) {
        bits.Code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        bits.Code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        bits.Code(symbol - 256, 7);
    } else {
        bits.Code(0xC0 + symbol - 280, 8);
    }
}

// Entry i is the shortest length that symbol 257 + i stands for; kLengthExtra[i] says how many
// further bits hold the amount above it. The distance tables work the same way.
constexpr std::array<std::uint32_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint32_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Length must be 3 to 258 and distance 1 to 32768; a smaller value would walk the searches below
// off the front of their tables.
void PutMatch(BitWriter& bits, std::uint32_t length, std::uint32_t distance) {
    // The search runs down from the largest base, so 258 gets its own symbol rather than the range
    // from 227. Length 20 stops at base 19, entry 12: symbol 269, then 1 in two extra bits.
    std::size_t l = kLengthBase.size() - 1;
    while (kLengthBase[l] > length) {
        --l;
    }
    PutSymbol(bits, static_cast<std::uint32_t>(257 + l));
    bits.Bits(length - kLengthBase[l], kLengthExtra[l]);
    std::size_t d = kDistanceBase.size() - 1;
    while (kDistanceBase[d] > distance) {
        --d;
    }
    // Distance codes are plain 5-bit numbers in the fixed scheme, but still go out highest bit
    // first. Distance 17 is code 8 with three extra bits of zero.
    bits.Code(static_cast<std::uint32_t>(d), 5);
    bits.Bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// A zlib stream: one deflate block with the fixed codes and a greedy matcher that tries the
// last place of the same three-byte prefix, the byte before and the row above. Plenty for
// pictures of flat colour.
Bytes Zlib(const Bytes& raw, std::size_t rowBytes) {
    // The zlib header announces deflate with a 32 KB window; read as one number, its two bytes
    // must be a multiple of 31.
    Bytes out = {0x78, 0x01};
    BitWriter bits(out);
    bits.Bits(1, 1);  // last block
    bits.Bits(1, 2);  // fixed codes
    constexpr std::size_t kWindow = 32768;
    constexpr std::size_t kMaxMatch = 258;
    // One slot for each hash value holds the latest position seen with it, and SIZE_MAX marks an
    // empty slot.
    std::vector<std::size_t> last(1u << 16, SIZE_MAX);
    auto hash = [&](std::size_t at) {
        // Different prefixes may share a hash. That costs only a missed match, as tryMatch
        // compares the real bytes.
        return ((raw[at] * 251u + raw[at + 1]) * 251u + raw[at + 2]) & 0xFFFFu;
    };
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t length = 0;
        std::size_t distance = 0;
        auto tryMatch = [&](std::size_t candidate) {
            if (candidate == SIZE_MAX || candidate >= at || at - candidate > kWindow) {
                return;
            }
            std::size_t n = 0;
            // The match may run past at into bytes it is itself producing, because a decoder
            // copies one byte at a time. Five equal bytes thus become one literal and a match of
            // length 4 at distance 1.
            while (n < kMaxMatch && at + n < raw.size() && raw[candidate + n] == raw[at + n]) {
                ++n;
            }
            // On equal lengths the candidate tried first stays.
            if (n > length) {
                length = n;
                distance = at - candidate;
            }
        };
        // The hash reads three bytes, so it is left out for the last two positions. No match there
        // can reach length 3, and they go out as literals.
        if (at + 3 <= raw.size()) {
            const std::size_t h = hash(at);
            tryMatch(last[h]);
            // Stored after the lookup; stored before it, the slot would name this very position
            // and the older one would be lost.
            last[h] = at;
        }
        tryMatch(at >= 1 ? at - 1 : SIZE_MAX);
        tryMatch(at >= rowBytes ? at - rowBytes : SIZE_MAX);
        // Deflate can't express a match shorter than three bytes.
        if (length >= 3) {
            PutMatch(bits, static_cast<std::uint32_t>(length),
                     static_cast<std::uint32_t>(distance));
            // Positions inside the match are recorded too, so later data can match from the middle
            // of it. The first one was stored above.
            for (std::size_t k = 1; k < length && at + k + 3 <= raw.size(); ++k) {
                last[hash(at + k)] = at + k;
            }
            at += length;
        } else {
            PutSymbol(bits, raw[at]);
            ++at;
        }
    }
    PutSymbol(bits, 256);  // end of block
    bits.Flush();
    // The Adler-32 checksum is taken over the uncompressed bytes and follows the flushed bits,
    // high byte first.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    PutBe32(out, (b << 16) | a);
    return out;
}

}  // namespace

void RgbImage::Fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The rectangle is clipped to the picture, so parts outside it are dropped and an empty one
    // paints nothing.
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
        for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) {
            const auto at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(col)) *
                            3;
            rgb[at] = r;
            rgb[at + 1] = g;
            rgb[at + 2] = b;
        }
    }
}

// The sheet has only a few dozen colours, so it goes out as palette indices.
Bytes EncodePng(const RgbImage& image) {
    std::vector<PaletteEntry> palette;
    std::vector<std::uint8_t> indices;
    indices.reserve(image.rgb.size() / 3);
    for (std::size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        const PaletteEntry colour{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2], 255};
        // Colours get their index in order of first appearance, so the same picture gives the same
        // file.
        auto found = std::find_if(palette.begin(), palette.end(), [&](const PaletteEntry& e) {
            return e.r == colour.r && e.g == colour.g && e.b == colour.b;
        });
        if (found == palette.end()) {
            if (palette.size() == 256) {
                throw std::runtime_error("picture has more than 256 colours");
            }
            palette.push_back(colour);
            found = palette.end() - 1;
        }
        indices.push_back(static_cast<std::uint8_t>(found - palette.begin()));
    }
    return EncodePalettedPng(image.width, image.height, indices, palette);
}

Bytes EncodePalettedPng(int width, int height, const std::vector<std::uint8_t>& indices,
                        const std::vector<PaletteEntry>& palette) {
    const auto stride = static_cast<std::size_t>(width);
    // The count of indices is checked here because the row copies below rely on it.
    if (palette.empty() || palette.size() > 256 ||
        indices.size() != stride * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("paletted picture of the wrong shape");
    }
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    PutBe32(header, static_cast<std::uint32_t>(width));
    PutBe32(header, static_cast<std::uint32_t>(height));
    PutU8(header, 8);  // bits per index
    PutU8(header, 3);  // palette colour
    PutU8(header, 0);
    PutU8(header, 0);
    PutU8(header, 0);
    PutChunk(out, "IHDR", header);
    Bytes plte;
    Bytes trns;
    for (const PaletteEntry& entry : palette) {
        PutU8(plte, entry.r);
        PutU8(plte, entry.g);
        PutU8(plte, entry.b);
        PutU8(trns, entry.a);
    }
    PutChunk(out, "PLTE", plte);
    // The format wants transparency after the palette and before the pixels, with its entries in
    // palette order.
    if (std::any_of(palette.begin(), palette.end(),
                    [](const PaletteEntry& e) { return e.a != 255; })) {
        PutChunk(out, "tRNS", trns);
    }
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const auto begin =
            indices.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride);
        raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(stride));
    }
    // The filter byte makes each row one longer than the picture's width, so the pixel straight
    // above lies stride + 1 bytes back.
    PutChunk(out, "IDAT", Zlib(raw, stride + 1));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace zephra::resgen
