/*
 * Turns a dialog template into pixel rectangles and makes room for captions that would be cut off.
 * LayOutForCaptions drives the search: each trial is a fresh LayOutDialog, whose rectangles
 * CutCaptions then grows in place while counting what still does not fit. The template's controls
 * and the layout's rectangles run in the same order, so one index names a control in both.
 */
#include "platform/common/dialog_layout.h"

#include <algorithm>
#include <cstdint>

namespace zephra::platform {

DialogBaseUnits BaseUnitsFromFont(int lettersWidth, int fontHeight) {
    // Dividing by 26 gives the average of the 52 letters in half pixels, which the second step
    // rounds: 338 pixels give 13 halves, and (13 + 1) / 2 = 7.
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
    // Integer division truncates toward zero, so half the divisor is added away from zero: 4 * 13
    // / 8 becomes 56 / 8 = 7, and -4 gives -7.
    const std::int64_t half = divisor / 2;
    const std::int64_t rounded =
        product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    return static_cast<int>(rounded);
}

namespace {

int HorizontalPixels(int dialogUnits, DialogBaseUnits units) {
    // units.x spans 4 dialog units and is counted here in sixteenths, hence 64: at x = 6, 50 units
    // are 50 * 96 / 64 = 75 pixels.
    return MulDiv(dialogUnits, units.x * 16 + units.xSixteenths, 64);
}

}  // namespace

PixelRect DialogUnitsToPixels(int x, int y, int w, int h, DialogBaseUnits units) {
    return {HorizontalPixels(x, units), MulDiv(y, units.y, 8), HorizontalPixels(x + w, units),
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
    DialogLayout layout{HorizontalPixels(dialog.w, units), MulDiv(dialog.h, units.y, 8), {}, units};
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
        const int width = spin.Width();
        // The spin keeps only its width. With a buddy from 10 to 60 and a spin 12 wide, the spin
        // gets 48 to 60 and the buddy 10 to 48, so buddy.right has to be read before it shrinks.
        spin = {buddy.right - width, buddy.top, buddy.right, buddy.bottom};
        buddy.right -= width;
    }
    return layout;
}

namespace {

bool TemplateOverlap(const res::ControlTemplate& a, const res::ControlTemplate& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool CaptionIsLeftAligned(res::ControlKind kind) {
    return kind == res::ControlKind::Static || kind == res::ControlKind::CheckBox ||
           kind == res::ControlKind::RadioButton;
}

// The control's rectangle grown right and down to the caption's size, if that space is free.
bool GrowInPlace(const res::DialogTemplate& dialog, DialogLayout& layout, std::size_t index,
                 CaptionSize need) {
    const PixelRect place = layout.controls[index];
    const PixelRect grown{place.left, place.top, place.left + std::max(place.Width(), need.width),
                          place.top + std::max(place.Height(), need.height)};
    if (grown.right > layout.clientWidth || grown.bottom > layout.clientHeight) {
        return false;
    }
    for (std::size_t j = 0; j < layout.controls.size(); ++j) {
        // Controls that overlap in the template itself, such as a label inside a frame, do not
        // block each other. The others are tested at their current size, including any growth they
        // got earlier, so captions first in the template claim free space first.
        if (j != index && grown.Overlaps(layout.controls[j]) &&
            !TemplateOverlap(dialog.controls[index], dialog.controls[j])) {
            return false;
        }
    }
    layout.controls[index] = grown;
    return true;
}

}  // namespace

int CutCaptions(const res::DialogTemplate& dialog, DialogLayout& layout,
                const CaptionNeeds& needs) {
    int cut = 0;
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const PixelRect& place = layout.controls[i];
        const CaptionSize need = needs(i, place);
        if (need.width <= place.Width() && need.height <= place.Height()) {
            continue;
        }
        if (!CaptionIsLeftAligned(dialog.controls[i].kind) ||
            !GrowInPlace(dialog, layout, i, need)) {
            ++cut;
        }
    }
    return cut;
}

DialogLayout LayOutForCaptions(const res::DialogTemplate& dialog, DialogBaseUnits units,
                               const CaptionNeeds& needs) {
    const int from = units.x * 16 + units.xSixteenths;
    const int widest = from * 5 / 4;
    DialogLayout best = LayOutDialog(dialog, units);
    int bestCut = CutCaptions(dialog, best, needs);
    for (int sixteenths = from + 1; sixteenths <= widest && bestCut > 0; ++sixteenths) {
        // Starting from the template again keeps growth from a narrower trial out of this one. 97
        // sixteenths become x = 6 and xSixteenths = 1.
        DialogLayout trial = LayOutDialog(dialog, {sixteenths / 16, units.y, sixteenths % 16});
        const int cut = CutCaptions(dialog, trial, needs);
        // Strictly fewer, so that a tie keeps the narrower layout.
        if (cut < bestCut) {
            best = std::move(trial);
            bestCut = cut;
        }
    }
    return best;
}

}  // namespace zephra::platform
