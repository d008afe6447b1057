// The .ico reader decodes whatever it is given into images whose pixels agree with their
// palette and mask, or refuses the file with a reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "resources/ico_reader.h"

namespace zephra::res {
namespace {

using fuzz::Check;

void CheckImage(const IcoFile& file, const IcoImage& image) {
    Check(image.width >= 1 && image.width <= 256 && image.height >= 1 && image.height <= 256,
          "1 to 256 pixels each way");
    Check(image.bitCount == 1 || image.bitCount == 4 || image.bitCount == 8, "1, 4 or 8 bits");
    // The bit count was checked just before, so the shift gives 2, 16 or 256. A palette may be
    // shorter than that, which is why each index is checked again below.
    Check(!image.palette.empty() && image.palette.size() <= (std::size_t{1} << image.bitCount),
          "the palette holds no more colours than the bits can name");
    const auto pixels =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // These sizes must hold before the loop, which reads all three arrays up to the pixel count.
    Check(image.indices.size() == pixels && image.mask.size() == pixels &&
              image.pixels.size() == pixels,
          "one index, mask bit and colour for each pixel");
    for (std::size_t i = 0; i < pixels; ++i) {
        // Must come before the palette lookup two lines down, which would otherwise read outside
        // the palette.
        Check(image.indices[i] < image.palette.size(), "every index names a palette colour");
        Check(image.mask[i] <= 1, "a mask entry is a bit");
        Rgba expected = image.palette[image.indices[i]];
        expected.a = image.mask[i] != 0 ? 0 : 255;
        Check(image.pixels[i] == expected, "a pixel is its palette colour, clear where masked");
    }
    // Find takes a single size, so only square images are looked up. The check compares dimensions
    // and not addresses, so finding another image of the same size also passes.
    const IcoImage* found = image.width == image.height ? file.Find(image.width) : nullptr;
    Check(image.width != image.height ||
              (found != nullptr && found->width == image.width && found->height == image.height),
          "an image is found by its size");
}

}  // namespace
}  // namespace zephra::res

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephra::res;
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const std::optional<IcoFile> file = ParseIco(bytes, &error);
    // Parses a second time without an error string; only acceptance is compared, not the images.
    zephra::fuzz::Check(file.has_value() == ParseIco(bytes).has_value(),
                        "the reason asked for changes nothing");
    if (!file) {
        zephra::fuzz::Check(!error.empty(), "a refused file comes with a reason");
        // Refusal is an ordinary outcome for arbitrary bytes, and there are no images to check.
        return 0;
    }
    zephra::fuzz::Check(!file->images.empty(), "a file read holds an image");
    for (const IcoImage& image : file->images) {
        CheckImage(*file, image);
    }
    return 0;
}
