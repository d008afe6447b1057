// A square picture of palette indices in which -1 is a transparent pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zephra::resgen {

// The standard 16-colour palette of Windows icons; these are the indices of the colours we use.
inline constexpr int kTransparent = -1;
inline constexpr int kBlack = 0;
inline constexpr int kRed = 9;
inline constexpr int kGreen = 10;
inline constexpr int kBlue = 12;
inline constexpr int kCyan = 14;

// Red, green, blue of the standard palette, in index order.
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> kIconPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

using Palette = std::array<std::array<std::uint8_t, 3>, 16>;

// The palette of the pictures for a dark taskbar: the standard one with its blue made lighter,
// so that a number drawn in blue reaches a contrast of at least 4.5 to 1 against a dark grey.
inline constexpr Palette kDarkTaskbarPalette = [] {
    Palette palette = kIconPalette;
    palette[kBlue] = {110, 180, 255};
    return palette;
}();

struct Canvas {
    explicit Canvas(int edge)
        : size(edge),
          pixels(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge), kTransparent) {}

    int size;
    std::vector<int> pixels;  // top-down, row-major

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size; }
    int At(int x, int y) const { return pixels[Index(x, y)]; }
    void Set(int x, int y, int colour) {
        if (Inside(x, y)) {
            pixels[Index(x, y)] = colour;
        }
    }
    bool operator==(const Canvas&) const = default;

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
               static_cast<std::size_t>(x);
    }
};

// A hand-drawn glyph: rows of '#' (ink) and '.' (nothing), all of one length.
struct Glyph {
    std::span<const std::string_view> rows;

    int Width() const { return static_cast<int>(rows[0].size()); }
    int Height() const { return static_cast<int>(rows.size()); }
    bool Ink(int x, int y) const {
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
    }
};

// Draws the glyph's ink in one colour with its top-left corner at (left, top).
void Stamp(Canvas& canvas, const Glyph& glyph, int left, int top, int colour);

}  // namespace zephra::resgen
