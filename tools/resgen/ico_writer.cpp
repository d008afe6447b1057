/*
 * Builds an icon file in memory: a 6-byte header, a 16-byte directory entry per canvas, then the
 * images in the same order. The directory precedes the images yet has to give their offsets, so
 * ImageBytes works out the sizes in advance and must agree with what PutImage appends. Both take
 * their row lengths from Stride.
 */
#include "ico_writer.h"

#include <array>

namespace zephra::resgen {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr auto kColours = static_cast<std::uint32_t>(kIconPalette.size());

// Bytes in a row, padded to a multiple of four as BMP requires: 16 pixels take 8 bytes at 4 bits,
// and 4 bytes at 1 bit.
std::uint32_t Stride(int width, int bits) {
    return static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
}

// For 16 pixels: 40 + 64 + (8 + 4) * 16 = 296 bytes.
std::uint32_t ImageBytes(const Canvas& canvas) {
    const auto rows = static_cast<std::uint32_t>(canvas.size);
    return kInfoHeaderSize + kColours * 4 +
           (Stride(canvas.size, 4) + Stride(canvas.size, 1)) * rows;
}

void PutImage(Bytes& out, const Canvas& canvas, const Palette& palette) {
    const auto edge = static_cast<std::uint32_t>(canvas.size);
    const std::uint32_t xorStride = Stride(canvas.size, 4);
    const std::uint32_t andStride = Stride(canvas.size, 1);
    PutLe32(out, kInfoHeaderSize);
    PutLe32(out, edge);
    PutLe32(out, edge * 2);  // colour image and mask stacked
    PutLe16(out, 1);         // planes
    PutLe16(out, 4);         // bits per pixel
    PutLe32(out, 0);         // no compression
    PutLe32(out, (xorStride + andStride) * edge);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, 0);  // all 16 colours
    PutLe32(out, 0);
    for (const auto& rgb : palette) {
        PutU8(out, rgb[2]);
        PutU8(out, rgb[1]);
        PutU8(out, rgb[0]);
        PutU8(out, 0);
    }
    // Rows are stored bottom-up; a transparent pixel is colour 0 under a set mask bit.
    for (int y = canvas.size - 1; y >= 0; --y) {
        Bytes row(xorStride, 0);
        for (int x = 0; x < canvas.size; ++x) {
            const int colour = canvas.At(x, y);
            const auto index = static_cast<std::uint8_t>(colour == kTransparent ? 0 : colour);
            // Two pixels share a byte, the left one in the high half.
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = canvas.size - 1; y >= 0; --y) {
        Bytes row(andStride, 0);
        for (int x = 0; x < canvas.size; ++x) {
            if (canvas.At(x, y) == kTransparent) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

Bytes EncodeIco(const std::vector<Canvas>& images, const Palette& palette) {
    Bytes out;
    PutLe16(out, 0);
    PutLe16(out, 1);  // an icon, not a cursor
    PutLe16(out, static_cast<std::uint32_t>(images.size()));
    // The first image follows the whole directory: with two images it starts at 6 + 32 = 38.
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Canvas& canvas : images) {
        // The edge has one byte here, so 256 is stored as 0, which the format reads as 256.
        PutU8(out, static_cast<unsigned>(canvas.size));
        PutU8(out, static_cast<unsigned>(canvas.size));
        PutU8(out, kColours);
        PutU8(out, 0);
        PutLe16(out, 1);  // planes
        PutLe16(out, 4);  // bits per pixel
        PutLe32(out, ImageBytes(canvas));
        PutLe32(out, offset);
        offset += ImageBytes(canvas);
    }
    for (const Canvas& canvas : images) {
        PutImage(out, canvas, palette);
    }
    return out;
}

}  // namespace zephra::resgen
