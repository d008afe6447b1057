// A minimal PNG encoder (8-bit palette, fixed-code deflate) for the icon sheet and the
// application icons.
#pragma once

#include "byte_writer.h"

namespace zephra::resgen {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // top-down, three bytes a pixel

    void Fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

Bytes EncodePng(const RgbImage& image);

struct PaletteEntry {
    std::uint8_t r, g, b, a;
};

// One palette index a pixel, top-down; a transparency chunk goes out only when some entry
// is not opaque.
Bytes EncodePalettedPng(int width, int height, const std::vector<std::uint8_t>& indices,
                        const std::vector<PaletteEntry>& palette);

}  // namespace zephra::resgen
