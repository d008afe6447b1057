/*
 * Turns the bytes of an icon file into images with palette indices, mask bits and finished RGBA
 * pixels. ReadIcoFile loads the file and passes it to ParseIco, which walks the directory and has
 * DecodeImage decode what its entries point to, both reading through Bytes. One bad image rejects
 * the whole file, and the reason goes to error when the caller gave a pointer.
 */
#include "resources/ico_reader.h"

#include <fstream>
#include <iterator>

namespace zephra::res {
namespace {

constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}

    // Subtracting after the first test avoids the sum offset + count, which could wrap. With 100
    // bytes, offset 90 and count 10 pass and count 11 fails.
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    // Little-endian and without a range check, so callers test the range first. The unsigned
    // result lets U32 shift the upper half by 16 without signed overflow.
    std::uint32_t U16(std::size_t at) const {
        return static_cast<std::uint32_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | (U16(at + 2) << 16); }
    std::uint8_t U8(std::size_t at) const { return data_[at]; }

  private:
    std::span<const std::uint8_t> data_;
};

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

// Rows are padded to a multiple of 4 bytes: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8.
std::size_t RowStride(std::size_t width, std::size_t bits) {
    return (width * bits + 31) / 32 * 4;
}

bool DecodeImage(const Bytes& in, std::size_t offset, std::size_t length, IcoImage& image,
                 std::string* error) {
    if (!in.Has(offset, length) || length < kInfoHeaderSize) {
        return Fail(error, "image data lies outside the file");
    }
    if (in.U32(offset) != kInfoHeaderSize) {
        return Fail(error, "image is not a plain BMP (PNG or other header)");
    }
    const auto width = static_cast<std::int32_t>(in.U32(offset + 4));
    // The header counts the colour rows and the mask rows together, so an icon 32 pixels high has
    // 64 here.
    const auto doubledHeight = static_cast<std::int32_t>(in.U32(offset + 8));
    const std::uint32_t bits = in.U16(offset + 14);
    const std::uint32_t compression = in.U32(offset + 16);
    std::uint32_t colours = in.U32(offset + 32);
    if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
        doubledHeight / 2 > 256) {
        return Fail(error, "bad image dimensions");
    }
    if (bits != 1 && bits != 4 && bits != 8) {
        return Fail(error, "only 1, 4 and 8 bits per pixel are supported");
    }
    if (compression != 0) {
        return Fail(error, "compressed images are not supported");
    }
    // 0 stands for the full palette, 16 colours at 4 bits; a larger count is cut to that.
    if (colours == 0 || colours > (1u << bits)) {
        colours = 1u << bits;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubledHeight / 2);
    const std::size_t paletteAt = offset + kInfoHeaderSize;
    const std::size_t xorAt = paletteAt + colours * 4;
    const std::size_t xorStride = RowStride(w, bits);
    const std::size_t andAt = xorAt + xorStride * h;
    const std::size_t andStride = RowStride(w, 1);
    // A 16 by 16 image with 4 bits and 16 colours needs 40 + 64 + 128 + 64 = 296 bytes. Passing
    // this test keeps the reads below inside the data, as offset and length were checked above.
    if (andAt + andStride * h > offset + length) {
        return Fail(error, "image data shorter than its header says");
    }

    image.width = width;
    image.height = static_cast<int>(h);
    image.bitCount = static_cast<int>(bits);
    image.palette.clear();
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = paletteAt + i * 4;  // stored blue, green, red, reserved
        image.palette.push_back({in.U8(at + 2), in.U8(at + 1), in.U8(at), 255});
    }
    image.indices.assign(w * h, 0);
    image.mask.assign(w * h, 0);
    image.pixels.assign(w * h, Rgba{});
    const std::uint32_t perByte = 8 / bits;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t y = h - 1 - row;  // stored bottom-up
        for (std::size_t x = 0; x < w; ++x) {
            const unsigned packed = in.U8(xorAt + row * xorStride + x * bits / 8);
            // The leftmost pixel sits in the highest bits: at 4 bits, a byte 0x2F gives shift 4
            // and index 2 for x = 0, then shift 0 and index 15 for x = 1.
            const auto shift = static_cast<unsigned>(8 - bits * (1 + x % perByte));
            const auto index = static_cast<std::uint8_t>((packed >> shift) & ((1u << bits) - 1));
            const auto masked = static_cast<std::uint8_t>(
                (unsigned{in.U8(andAt + row * andStride + x / 8)} >> (7 - x % 8)) & 1u);
            const std::size_t at = y * w + x;
            image.indices[at] = index;
            image.mask[at] = masked;
            // Possible when the header lists fewer colours than the bits can name, such as index
            // 12 with 10 colours.
            if (index >= image.palette.size()) {
                return Fail(error, "pixel refers to a colour outside the palette");
            }
            Rgba colour = image.palette[index];
            if (masked != 0) {
                colour.a = 0;
            }
            image.pixels[at] = colour;
        }
    }
    return true;
}

}  // namespace

// Matches square images; when two share a size, the first in the directory wins. The pointer goes
// into images and is valid no longer than its elements.
const IcoImage* IcoFile::Find(int size) const {
    for (const IcoImage& image : images) {
        if (image.width == size && image.height == size) {
            return &image;
        }
    }
    return nullptr;
}

std::optional<IcoFile> ParseIco(std::span<const std::uint8_t> bytes, std::string* error) {
    const Bytes in(bytes);
    if (!in.Has(0, kDirHeaderSize) || in.U16(0) != 0 || in.U16(2) != 1) {
        Fail(error, "not an icon file");
        return std::nullopt;
    }
    const std::size_t count = in.U16(4);
    if (count == 0 || !in.Has(kDirHeaderSize, count * kDirEntrySize)) {
        Fail(error, "icon directory is empty or truncated");
        return std::nullopt;
    }
    IcoFile file;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirHeaderSize + i * kDirEntrySize;
        IcoImage image;
        if (!DecodeImage(in, in.U32(entry + 12), in.U32(entry + 8), image, error)) {
            return std::nullopt;
        }
        // One byte cannot hold 256, so the directory writes it as 0.
        const int listedWidth = in.U8(entry) == 0 ? 256 : in.U8(entry);
        const int listedHeight = in.U8(entry + 1) == 0 ? 256 : in.U8(entry + 1);
        if (listedWidth != image.width || listedHeight != image.height) {
            Fail(error, "directory entry and image disagree on the size");
            return std::nullopt;
        }
        file.images.push_back(std::move(image));
    }
    return file;
}

std::optional<IcoFile> ReadIcoFile(const std::string& path, std::string* error) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        Fail(error, "cannot open " + path);
        return std::nullopt;
    }
    // The bytes may go after this call, since IcoFile holds copies. The extra parentheses keep the
    // line from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                          std::istreambuf_iterator<char>());
    return ParseIco(bytes, error);
}

}  // namespace zephra::res
