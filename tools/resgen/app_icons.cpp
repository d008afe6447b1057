#include "app_icons.h"

#include <stdexcept>

#include "icon_art.h"
#include "png_writer.h"

namespace zephra::resgen {

Canvas Enlarge(const Canvas& canvas, int factor) {
    Canvas large(canvas.size * factor);
    for (int y = 0; y < large.size; ++y) {
        for (int x = 0; x < large.size; ++x) {
            large.Set(x, y, canvas.At(x / factor, y / factor));
        }
    }
    return large;
}

Canvas Centred(const Canvas& canvas, int edge) {
    if (edge < canvas.size) {
        throw std::invalid_argument("a picture cannot be centred in a smaller square");
    }
    Canvas square(edge);
    const int margin = (edge - canvas.size) / 2;
    for (int y = 0; y < canvas.size; ++y) {
        for (int x = 0; x < canvas.size; ++x) {
            square.Set(x + margin, y + margin, canvas.At(x, y));
        }
    }
    return square;
}

// 22 and 24 are no whole multiple of either picture: they get the 16 pixel one with a
// margin, as a tray of 22 pixels shows it, rather than a redrawing of other proportions.
// 48 is the small picture tripled; 64 and up the large one, which has the sailor.
std::vector<ApplicationIcon> DrawApplicationIcons() {
    const Canvas small = WindsurferPicture(16);
    const Canvas large = WindsurferPicture(32);
    return {
        {16, small},
        {22, Centred(small, 22)},
        {24, Centred(small, 24)},
        {32, large},
        {48, Enlarge(small, 3)},
        {64, Enlarge(large, 2)},
        {128, Enlarge(large, 4)},
        {256, Enlarge(large, 8)},
    };
}

Bytes EncodeCanvasPng(const Canvas& canvas) {
    std::vector<PaletteEntry> palette;
    for (const auto& rgb : kIconPalette) {
        palette.push_back({rgb[0], rgb[1], rgb[2], 255});
    }
    const auto transparent = static_cast<std::uint8_t>(palette.size());
    palette.push_back({0, 0, 0, 0});
    std::vector<std::uint8_t> indices;
    indices.reserve(canvas.pixels.size());
    for (int colour : canvas.pixels) {
        indices.push_back(colour == kTransparent ? transparent : static_cast<std::uint8_t>(colour));
    }
    return EncodePalettedPng(canvas.size, canvas.size, indices, palette);
}

}  // namespace zephra::resgen
