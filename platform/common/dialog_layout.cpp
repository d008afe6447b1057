/*
 * Converts a template's dialog units into pixel rectangles, then makes a second pass that fits
 * right-aligned spins into the control before them. WidenUntilCaptionsFit repeats that whole
 * layout with wider units until the caller's check accepts it. Nothing is kept between calls.
 */
#include "platform/common/dialog_layout.h"

#include <algorithm>
#include <cstdint>

namespace zephra::platform {

DialogBaseUnits BaseUnitsFromFont(int lettersWidth, int fontHeight) {
    // Averages the 52 letters with rounding: a width of 312 gives 312 / 26 = 12, then 13 / 2 = 6.
    return {(lettersWidth / 26 + 1) / 2, fontHeight};
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    // Division truncates toward zero, so half the divisor is added away from zero first: 42 / 4
    // becomes 44 / 4 = 11, and -42 / 4 becomes -11.
    const std::int64_t rounded =
        product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    return static_cast<int>(rounded);
}

PixelRect DialogUnitsToPixels(int x, int y, int w, int h, DialogBaseUnits units) {
    // With a unit of 6, x = 3 and w = 3 give left 5 and right 9, and a neighbour at x = 6 also
    // starts at 9. Converting w alone would give 5 and an overlap.
    return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(x + w, units.x, 4),
            MulDiv(y + h, units.y, 8)};
}

int SpinBuddyIndex(const res::DialogTemplate& dialog, std::size_t spinIndex) {
    if (spinIndex == 0 || spinIndex >= dialog.controls.size()) {
        return -1;
    }
    const res::ControlTemplate& spin = dialog.controls[spinIndex];
    if (spin.kind != res::ControlKind::Spin || !spin.style.spinAutoBuddy) {
        return -1;
    }
    return static_cast<int>(spinIndex) - 1;
}

DialogLayout LayOutDialog(const res::DialogTemplate& dialog, DialogBaseUnits units) {
    DialogLayout layout{MulDiv(dialog.w, units.x, 4), MulDiv(dialog.h, units.y, 8), {}};
    layout.controls.reserve(dialog.controls.size());
    for (const res::ControlTemplate& control : dialog.controls) {
        layout.controls.push_back(
            DialogUnitsToPixels(control.x, control.y, control.w, control.h, units));
    }
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const int buddyIndex = SpinBuddyIndex(dialog, i);
        if (buddyIndex < 0 || !dialog.controls[i].style.spinAlignRight) {
            continue;
        }
        PixelRect& spin = layout.controls[i];
        PixelRect& buddy = layout.controls[static_cast<std::size_t>(buddyIndex)];
        // Saved before spin is overwritten. For a buddy from 10 to 60 and a width of 12, the spin
        // takes 48 to 60 and the buddy keeps 10 to 48.
        const int width = spin.Width();
        spin = {buddy.right - width, buddy.top, buddy.right, buddy.bottom};
        buddy.right -= width;
    }
    return layout;
}

DialogBaseUnits WidenUntilCaptionsFit(
    const res::DialogTemplate& dialog, DialogBaseUnits units,
    const std::function<bool(std::size_t index, const PixelRect& place)>& fits) {
    const int widest = std::max(units.x, 1) * 2;
    for (DialogBaseUnits trial = units; trial.x < widest; ++trial.x) {
        const DialogLayout layout = LayOutDialog(dialog, trial);
        bool all = true;
        for (std::size_t i = 0; i < layout.controls.size() && all; ++i) {
            all = fits(i, layout.controls[i]);
        }
        if (all) {
            return trial;
        }
    }
    // This last width is returned without asking fits.
    return {widest, units.y};
}

}  // namespace zephra::platform
