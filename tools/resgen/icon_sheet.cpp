/*
 * Lays out one picture that shows the icons read back from their .ico files, so those files must
 * be written before MakeIconSheet runs. The upper part is a grid with one enlarged tile for each
 * image of each group, labelled with the group's number. Below it, the tray icons are repeated in
 * a row at real size and in rows at double size. Everything is painted through RgbImage::Fill and
 * encoded as PNG at the end, so the sheet must stay within the encoder's 256 colours.
 */
#include "icon_sheet.h"

#include <stdexcept>
#include <vector>

#include "glyphs.h"
#include "png_writer.h"
#include "resources/ico_reader.h"
#include "resources/resource_ids.h"

namespace zephra::resgen {
namespace {

namespace res = zephra::res;

constexpr int kTile = 96;  // a 16 by 16 image at 6 times, a 32 by 32 one at 3 times
constexpr int kGap = 10;
constexpr int kLabel = 14;
constexpr int kColumns = 10;

void DrawImage(RgbImage& sheet, const res::IcoImage& image, int left, int top, int scale) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const res::Rgba& p = image.At(x, y);
            if (p.a == 0) {
                // Transparency shows as a checkerboard of the icon's own pixels.
                const std::uint8_t grey = (x + y) % 2 == 0 ? 224 : 240;
                sheet.Fill(left + x * scale, top + y * scale, scale, scale, grey, grey, grey);
            } else {
                sheet.Fill(left + x * scale, top + y * scale, scale, scale, p.r, p.g, p.b);
            }
        }
    }
}

// The number must not be negative, since each character of its text is turned into a digit by
// subtracting '0'.
void DrawNumber(RgbImage& sheet, int number, int left, int top) {
    const std::string text = std::to_string(number);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph glyph = SmallDigit(text[i] - '0');
        for (int y = 0; y < glyph.Height(); ++y) {
            for (int x = 0; x < glyph.Width(); ++x) {
                if (glyph.Ink(x, y)) {
                    // Digits stand 9 pixels apart, which leaves a gap of 2 after a glyph 7 wide.
                    sheet.Fill(left + static_cast<int>(i) * 9 + x, top + y, 1, 1, 64, 64, 64);
                }
            }
        }
    }
}

// A file that can't be read ends the whole sheet with an exception naming the group, so no sheet
// comes out with icons left out.
res::IcoFile Load(const std::string& iconDir, int group) {
    std::string error;
    auto file = res::ReadIcoFile(iconDir + "/" + std::to_string(group) + ".ico", &error);
    if (!file) {
        throw std::runtime_error("icon " + std::to_string(group) + ": " + error);
    }
    return *file;
}

}  // namespace

Bytes MakeIconSheet(const std::string& iconDir) {
    struct Tile {
        int group;
        res::IcoImage image;
    };
    std::vector<Tile> tiles;
    for (const res::IconGroupInfo& info : res::kIconGroups) {
        // The loop's hidden reference to the images member keeps the returned file alive until the
        // loop ends, so each image can be moved out of it.
        for (res::IcoImage& image : Load(iconDir, info.id).images) {
            tiles.push_back({info.id, std::move(image)});
        }
    }
    // Rounded up, so a last row that is only partly filled still gets its height: 41 tiles need 5
    // rows.
    const int rows = (static_cast<int>(tiles.size()) + kColumns - 1) / kColumns;
    const int cellWidth = kTile + kGap;
    const int cellHeight = kTile + kLabel + kGap;
    // Below the tiles, every speed icon once more at its real size and at twice it.
    std::vector<int> strip(res::kSpeedIconGroups.begin(), res::kSpeedIconGroups.end());
    strip.push_back(res::kIconTooStrong);
    strip.push_back(res::kIconNoReading);
    strip.push_back(res::kIconStartup);
    const int width = kGap + kColumns * cellWidth;
    const int realTop = kGap + rows * cellHeight;
    const int doublePitch = 36;
    // The sheet is 10 + 10 * 106 = 1070 pixels wide, so 1060 / 36 gives 29 doubled icons a row.
    const int perRow = (width - kGap) / doublePitch;
    const int doubleTop = realTop + 16 + kGap;
    const int doubleRows = (static_cast<int>(strip.size()) + perRow - 1) / perRow;
    RgbImage sheet;
    sheet.width = width;
    sheet.height = doubleTop + doubleRows * doublePitch + kGap;
    // White is the background, as nothing else paints the gaps.
    sheet.rgb.assign(static_cast<std::size_t>(sheet.width * sheet.height) * 3, 255);

    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int left = kGap + static_cast<int>(i) % kColumns * cellWidth;
        const int top = kGap + static_cast<int>(i) / kColumns * cellHeight;
        // The scale is a whole number only if the image's width divides 96, as 16 and 32 do.
        DrawImage(sheet, tiles[i].image, left, top, kTile / tiles[i].image.width);
        DrawNumber(sheet, tiles[i].group, left, top + kTile + 2);
    }
    for (std::size_t i = 0; i < strip.size(); ++i) {
        const res::IcoFile file = Load(iconDir, strip[i]);
        const auto n = static_cast<int>(i);
        // This row doesn't wrap. At a pitch of 20 the width holds 53 icons; Fill would clip
        // further ones away.
        DrawImage(sheet, file.images.front(), kGap + n * 20, realTop, 1);
        // A 16-pixel icon doubled is 32 wide, leaving 4 pixels to the next; a larger first image
        // would run into its neighbours.
        DrawImage(sheet, file.images.front(), kGap + n % perRow * doublePitch,
                  doubleTop + n / perRow * doublePitch, 2);
    }
    return EncodePng(sheet);
}

}  // namespace zephra::resgen
