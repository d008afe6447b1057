// Reads the program's .ico files: paletted BMP images (1, 4 or 8 bits per pixel) with their
// AND mask, decoded to top-down RGBA with the mask applied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zephra::res {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct IcoImage {
    int width = 0;
    int height = 0;  // of the picture, not the doubled height of the bitmap header
    int bitCount = 0;
    std::vector<Rgba> palette;
    // Top-down, row-major, width * height entries each.
    std::vector<std::uint8_t> indices;  // palette index of each pixel
    std::vector<std::uint8_t> mask;     // 1 where the pixel is transparent
    std::vector<Rgba> pixels;           // palette colour, alpha 0 where the mask is set

    const Rgba& At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

struct IcoFile {
    std::vector<IcoImage> images;  // in directory order

    // The image of that edge length, or nullptr.
    const IcoImage* Find(int size) const;
};

// Fills *error (when given) and returns nothing on a malformed or unsupported file.
std::optional<IcoFile> ParseIco(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<IcoFile> ReadIcoFile(const std::string& path, std::string* error = nullptr);

}  // namespace zephra::res
