/*
 * Draws the program's icon pictures as canvases of palette indices. DrawAllIcons walks the table
 * of icon groups and picks a picture by id: a glyph or a pair of digits stamped into a 16 pixel
 * square, the windsurfer computed from shapes, or an empty canvas. In the windsurfer later steps
 * paint over earlier ones, so their order decides what is in front. Groups come back in the order
 * of the table.
 */
#include "icon_art.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "glyphs.h"
#include "resources/resource_ids.h"
#include "synth.h"

namespace zephra::resgen {
namespace {

constexpr int kTrayEdge = 16;

// Centres the glyph's ink horizontally; rounding leans left on an odd remainder.
void StampCentred(Canvas& canvas, const Glyph& glyph, int top, int colour) {
    // Both bounds start reversed, so the first ink pixel found replaces them.
    int first = glyph.Width();
    int last = -1;
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            if (glyph.Ink(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    const int inkWidth = last - first + 1;
    // Subtracting first discounts the empty columns left of the ink. Ink in columns 2 to 6 is 5
    // wide, so the glyph goes to (16 - 5) / 2 - 2 = 3 and the ink covers columns 5 to 9, with 5
    // free on the left and 6 on the right.
    Stamp(canvas, glyph, (canvas.size - inkWidth) / 2 - first, top, colour);
}

// 14 rows start at row 1, 12 rows at row 2.
int CentredTop(const Glyph& glyph) {
    return (kTrayEdge - glyph.Height()) / 2;
}

// One glyph in one colour, centred in a tray-sized picture.
Canvas GlyphPicture(const Glyph& glyph, int colour) {
    Canvas canvas(kTrayEdge);
    StampCentred(canvas, glyph, CentredTop(glyph), colour);
    return canvas;
}

// Even-odd test of a point against a closed polygon.
bool InPolygon(const std::vector<std::pair<double, double>>& polygon, double px, double py) {
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is tested too.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = polygon[i];
        const auto [xj, yj] = polygon[j];
        // The first half keeps edges that straddle py, which also rules out a division by zero for
        // level ones. The second counts those crossing to the right of the point.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// Sets every pixel whose centre lies within radius pixels of the segment (16-unit coordinates).
void DrawSegment(Canvas& canvas, double scale, double x0, double y0, double x1, double y1,
                 double radius, int colour) {
    // The end points are scaled but the radius is not: a caller whose line should grow with the
    // picture multiplies the radius itself.
    const double ax = x0 * scale, ay = y0 * scale, bx = x1 * scale, by = y1 * scale;
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    for (int y = 0; y < canvas.size; ++y) {
        for (int x = 0; x < canvas.size; ++x) {
            const double px = x + 0.5 - ax, py = y + 0.5 - ay;
            // t is the nearest place along the segment, held to 0..1 so that the ends come out
            // round. A segment of no length gets 0 and becomes a disc.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= radius * radius) {
                canvas.Set(x, y, colour);
            }
        }
    }
}

}  // namespace

Canvas SpeedPicture(int speed) {
    if (speed < 0 || speed > zephra::res::kHighestNumberedSpeed) {
        throw std::out_of_range("no picture for that speed");
    }
    const int colour = speed < zephra::res::kFirstRedSpeed ? kBlue : kRed;
    if (speed < 10) {
        return GlyphPicture(LargeDigit(speed), colour);
    }
    Canvas canvas(kTrayEdge);
    const Glyph tens = SmallDigit(speed / 10);
    const Glyph units = SmallDigit(speed % 10);
    Stamp(canvas, tens, 0, CentredTop(tens), colour);
    // One empty column separates the digits: with digits 7 wide, the units start at column 8 and
    // end at 14.
    Stamp(canvas, units, tens.Width() + 1, CentredTop(units), colour);
    return canvas;
}

// Drawn in a 16-unit square and sampled at pixel centres, so both sizes show the same scene.
Canvas WindsurferPicture(int size) {
    Canvas canvas(size);
    const double scale = size / 16.0;
    const std::vector<std::pair<double, double>> sail = {
        {7.0, 0.2}, {10.4, 2.4}, {13.2, 5.2}, {15.2, 8.6}, {6.2, 10.6}};
    const double waterTop = 11.9;

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Pixel centres in 16-unit coordinates: at size 32 the scale is 2 and pixel 0 lies at
            // 0.25.
            const double ux = (x + 0.5) / scale;
            const double uy = (y + 0.5) / scale;
            // The sail is tested first so that it hides any water behind it. Its green also marks
            // the sail's pixels for the outline pass below.
            if (InPolygon(sail, ux, uy)) {
                canvas.Set(x, y, kGreen);
                continue;
            }
            // A wavy cyan surface over blue, and a second crest line further down.
            const double surface = waterTop + 0.45 * (1 + Sine(kTwoPi * ux / 5.0));
            // y grows downwards, so the surface moves between 11.9 and 12.8 and the crest line
            // between 14.5 and 15.4. The 2.5 shifts the crest by half of the 5-unit wave, putting
            // its high points under the low points of the surface.
            const double crest = waterTop + 2.6 + 0.45 * (1 + Sine(kTwoPi * (ux + 2.5) / 5.0));
            if (uy < surface) {
                continue;
            }
            const bool onLine = uy < surface + 1.0 || (uy >= crest && uy < crest + 0.9);
            canvas.Set(x, y, onLine ? kCyan : kBlue);
        }
    }
    // The sail's edge: every sail pixel that touches something outside the sail.
    Canvas outline = canvas;
    // The test reads canvas while the black goes into the copy. In a single canvas, a blackened
    // pixel would make its neighbours look like edges too, and the black would spread across the
    // sail.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (canvas.At(x, y) != kGreen) {
                continue;
            }
            // Inside has to come before At, which does not check its coordinates.
            const bool edge = !canvas.Inside(x - 1, y) || canvas.At(x - 1, y) != kGreen ||
                              !canvas.Inside(x + 1, y) || canvas.At(x + 1, y) != kGreen ||
                              !canvas.Inside(x, y - 1) || canvas.At(x, y - 1) != kGreen ||
                              !canvas.Inside(x, y + 1) || canvas.At(x, y + 1) != kGreen;
            if (edge) {
                outline.Set(x, y, kBlack);
            }
        }
    }
    canvas = outline;
    // The board riding the water; at the larger size also the boom and the sailor leaning
    // back on it, who would only be a smudge at 16 pixels.
    DrawSegment(canvas, scale, 1.0, 11.4, 13.6, 11.4, 0.5 * scale, kBlack);
    // The raised nose of the board. Its radius is scaled like the board's, so both are one unit
    // thick at either size.
    DrawSegment(canvas, scale, 13.6, 11.4, 14.8, 10.4, 0.5 * scale, kBlack);
    if (size >= 32) {
        // From here on the radii are plain pixels, not units. The head starts and ends at the same
        // point, which makes it a dot.
        DrawSegment(canvas, scale, 6.6, 6.9, 12.4, 7.9, 0.5, kBlack);  // boom
        DrawSegment(canvas, scale, 3.0, 6.0, 3.6, 8.8, 0.9, kBlack);   // body
        DrawSegment(canvas, scale, 3.2, 6.8, 6.6, 6.9, 0.5, kBlack);   // arms
        DrawSegment(canvas, scale, 3.6, 8.8, 5.0, 11.0, 0.7, kBlack);  // legs
        DrawSegment(canvas, scale, 3.6, 8.8, 2.6, 11.0, 0.7, kBlack);
        DrawSegment(canvas, scale, 2.7, 4.8, 2.7, 4.8, 1.6, kBlack);  // head
    }
    return canvas;
}

std::vector<IconGroupArt> DrawAllIcons() {
    namespace res = zephra::res;
    std::vector<IconGroupArt> groups;
    for (const res::IconGroupInfo& info : res::kIconGroups) {
        IconGroupArt art{info.id, {}};
        const auto* speed =
            std::find(res::kSpeedIconGroups.begin(), res::kSpeedIconGroups.end(), info.id);
        const auto* darkSpeed = std::find(res::kDarkTaskbarSpeedIconGroups.begin(),
                                          res::kDarkTaskbarSpeedIconGroups.end(), info.id);
        if (speed != res::kSpeedIconGroups.end()) {
            // The position in the table is the speed: the entry at index 3 gets the picture of a
            // 3. The tables must therefore stay in order of speed from 0, and an entry beyond the
            // highest numbered speed would make SpeedPicture throw.
            art.images.push_back(
                SpeedPicture(static_cast<int>(speed - res::kSpeedIconGroups.begin())));
        } else if (darkSpeed != res::kDarkTaskbarSpeedIconGroups.end()) {
            // The same picture; only the palette's blue is lighter.
            art.images.push_back(SpeedPicture(
                static_cast<int>(darkSpeed - res::kDarkTaskbarSpeedIconGroups.begin())));
            art.palette = kDarkTaskbarPalette;
        } else if (info.id == res::kIconTooStrong) {
            art.images.push_back(GlyphPicture(ExclamationMark(), kRed));
        } else if (info.id == res::kIconNoReading) {
            art.images.push_back(GlyphPicture(LargeQuestionMark(), kRed));
        } else if (info.id == res::kIconStartup) {
            art.images.push_back(WindsurferPicture(16));
        } else if (info.id == res::kIconMainFrame) {
            art.images.push_back(WindsurferPicture(32));
            art.images.push_back(WindsurferPicture(16));
        } else if (info.id == res::kIconAbout) {
            art.images.push_back(WindsurferPicture(32));
        } else if (info.id == res::kIconLettersSW) {
            art.images.push_back(GlyphPicture(LettersSW(), kBlue));
        } else if (info.id == res::kIconWordTime) {
            art.images.push_back(GlyphPicture(WordTime(), kBlack));
        } else if (info.id == res::kIconBlank || info.id == res::kIconSpare) {
            // A new canvas is wholly transparent, so nothing needs drawing; the edge is the first
            // size listed for the group.
            art.images.emplace_back(info.sizes[0]);
        } else {
            // A group added to the table without a branch here stops the drawing instead of ending
            // up with no image.
            throw std::logic_error("no picture for icon group " + std::to_string(info.id));
        }
        groups.push_back(std::move(art));
    }
    return groups;
}

}  // namespace zephra::resgen
