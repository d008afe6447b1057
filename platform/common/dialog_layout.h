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
};

// The pixel rectangles of every control of the template. A spin that aligns right moves into
// its buddy's rectangle against the right edge, and the buddy gives up the spin's width.
DialogLayout LayOutDialog(const res::DialogTemplate& dialog, DialogBaseUnits units);

// A font wider for its letters than the one the templates were drawn for leaves captions cut
// off. Starting from the font's base units, widens the horizontal unit one pixel at a time (at
// most to twice the font's) until fits accepts every control's rectangle.
DialogBaseUnits WidenUntilCaptionsFit(
    const res::DialogTemplate& dialog, DialogBaseUnits units,
    const std::function<bool(std::size_t index, const PixelRect& place)>& fits);

// The index of the spin's buddy in the template (the control before it), or -1.
int SpinBuddyIndex(const res::DialogTemplate& dialog, std::size_t spinIndex);

}  // namespace zephra::platform
