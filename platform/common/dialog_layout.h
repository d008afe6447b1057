// Where a dialog template's controls go on the screen: dialog units turned into pixels from the
// dialog font's measurements, as the Windows dialog manager does it, so that both backends lay
// out the same template alike. No toolkit here; a backend measures the font and asks.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "resources/dialog_templates.h"

namespace zephra::platform {

// The letters whose average width gives the horizontal base unit.
inline constexpr std::string_view kBaseUnitLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogBaseUnits {
    int x;  // pixels of 4 horizontal dialog units
    int y;  // pixels of 8 vertical dialog units
    // Sixteenths of a pixel that a widening adds to x: a whole pixel more for every 4 units
    // would make a dialog an eighth wider to win the 2 or 3 pixels a caption lacks.
    int xSixteenths = 0;

    bool operator==(const DialogBaseUnits&) const = default;
};

// lettersWidth: the width in pixels of kBaseUnitLetters in the dialog font; fontHeight: the
// font's height (ascent plus descent). MS Sans Serif 8 gives 6 and 13.
DialogBaseUnits BaseUnitsFromFont(int lettersWidth, int fontHeight);

// number * numerator / denominator, rounded half away from zero; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);

// Right and bottom are exclusive, so two controls that touch share an edge value.
struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Overlaps(const PixelRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool operator==(const PixelRect&) const = default;
};

// A rectangle in dialog units, converted corner by corner so that neighbours stay neighbours.
PixelRect DialogUnitsToPixels(int x, int y, int w, int h, DialogBaseUnits units);

struct DialogLayout {
    int clientWidth;
    int clientHeight;
    std::vector<PixelRect> controls;  // in template order
    DialogBaseUnits units;            // what it was laid out at
};

// The pixel rectangles of every control of the template. A spin that aligns right moves into
// its buddy's rectangle against the right edge, and the buddy gives up the spin's width.
DialogLayout LayOutDialog(const res::DialogTemplate& dialog, DialogBaseUnits units);

// The pixels a control's caption needs, laid out in a box as wide as place; 0 where it needs
// nothing (no caption, or a kind whose caption is not measured).
struct CaptionSize {
    int width = 0;
    int height = 0;
};
using CaptionNeeds = std::function<CaptionSize(std::size_t index, const PixelRect& place)>;

// How many captions a layout cuts off. A caption that is left-aligned (a static text, a check
// box, a radio button) and lacks a few pixels first takes them from the free space to its right
// and below, where that touches no control it did not already touch and stays inside the
// dialog; the layout keeps the grown rectangles.
int CutCaptions(const res::DialogTemplate& dialog, DialogLayout& layout, const CaptionNeeds& needs);

// A font wider or taller for its letters than the one the templates were drawn for would cut
// captions off. The layout at the font's base units, with the horizontal unit widened a
// sixteenth of a pixel at a time, at most to 5/4 of the font's: the narrowest that cuts the
// fewest captions. A caption that no width can make whole widens nothing.
DialogLayout LayOutForCaptions(const res::DialogTemplate& dialog, DialogBaseUnits units,
                               const CaptionNeeds& needs);

// The index of the spin's buddy in the template (the control before it), or -1.
int SpinBuddyIndex(const res::DialogTemplate& dialog, std::size_t spinIndex);

}  // namespace zephra::platform
