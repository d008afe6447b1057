#include "platform/common/dialog_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "resources/dialog_templates.h"

namespace zephra::platform {
namespace {

TEST(DialogLayout, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int number, numerator, denominator, want;
    };
    for (const Case& c : {Case{5, 6, 4, 8}, Case{-5, 6, 4, -8}, Case{3, 13, 8, 5},
                          Case{1, 13, 8, 2}, Case{2, 13, 8, 3}, Case{7, 6, -4, -11},
                          Case{100000, 100000, 100000, 100000}, Case{1, 2, 0, -1}}) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.want)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(DialogLayout, BaseUnitsFromTheLettersAndTheHeight) {
    // The division by 26 truncates before the halving rounds: 337 / 26 is 12.96, taken as 12.
    struct Case {
        int lettersWidth, wantX;
    };
    for (const Case& c : {Case{286, 6}, Case{337, 6}, Case{338, 7}, Case{389, 7}, Case{390, 8}}) {
        EXPECT_EQ(BaseUnitsFromFont(c.lettersWidth, 13).x, c.wantX) << c.lettersWidth;
    }
    EXPECT_EQ(BaseUnitsFromFont(286, 13).y, 13);  // MS Sans Serif 8 at 96 dpi
}

TEST(DialogLayout, BothCornersAreConvertedSoNeighboursStayTouching) {
    // From the size instead, the right edge would be 2 + MulDiv(1, 6, 4) = 4.
    EXPECT_EQ(DialogUnitsToPixels(1, 1, 1, 1, {6, 13}), (PixelRect{2, 2, 3, 3}));
    EXPECT_EQ(DialogUnitsToPixels(1, 1, 1, 1, {6, 13}).right,
              DialogUnitsToPixels(2, 1, 5, 1, {6, 13}).left);
}

TEST(DialogLayout, OptionsClientSizeAtTheDefaultFont) {
    const DialogLayout layout = LayOutDialog(res::OptionsDialogTemplate(), {6, 13});
    EXPECT_EQ(layout.clientWidth, 461);
    EXPECT_EQ(layout.clientHeight, 341);
}

TEST(DialogLayout, WidensUntilEveryCaptionFits) {
    const res::DialogTemplate& options = res::OptionsDialogTemplate();
    // The play-sound box (168 units) needs 330 pixels for its text: 7 gives 294, 8 gives 336.
    const auto playNeeds330 = [](std::size_t index, const PixelRect& place) {
        return index != 0 || place.Width() >= 330;
    };
    EXPECT_EQ(WidenUntilCaptionsFit(options, {6, 13}, playNeeds330).x, 8);
    EXPECT_EQ(WidenUntilCaptionsFit(options, {6, 13}, playNeeds330).y, 13);
    EXPECT_EQ(WidenUntilCaptionsFit(options, {9, 13}, playNeeds330).x, 9);
    // Nothing fits: it stops at twice the font's unit.
    EXPECT_EQ(
        WidenUntilCaptionsFit(options, {6, 13}, [](std::size_t, const PixelRect&) { return false; })
            .x,
        12);
}

bool TemplateOverlap(const res::ControlTemplate& a, const res::ControlTemplate& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Describe(const res::ControlTemplate& c, std::size_t index) {
    // Streamed, not concatenated: mingw's GCC 12 at -O3 warns falsely on the concatenation.
    std::ostringstream text;
    text << '#' << index << " (id " << c.id << " '" << c.text << "')";
    return text.str();
}

// Every control inside the client area; no two overlapping unless the template has them
// overlap (frames and their titles, the combo box's dropped list); a spin against its buddy.
void CheckLayout(const res::DialogTemplate& dialog, DialogBaseUnits units) {
    std::ostringstream trace;
    trace << "template " << dialog.id << " at " << units.x << '/' << units.y;
    SCOPED_TRACE(trace.str());
    const DialogLayout layout = LayOutDialog(dialog, units);
    ASSERT_EQ(layout.controls.size(), dialog.controls.size());
    const auto& controls = dialog.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const PixelRect& r = layout.controls[i];
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= layout.clientWidth &&
                    r.bottom <= layout.clientHeight && r.Width() > 0 && r.Height() > 0)
            << Describe(controls[i], i) << " lies outside the client area";
        const int buddy = SpinBuddyIndex(dialog, i);
        if (buddy >= 0) {
            const PixelRect& b = layout.controls[static_cast<std::size_t>(buddy)];
            EXPECT_EQ(r.left, b.right) << Describe(controls[i], i) << " does not touch its buddy";
            EXPECT_EQ(r.top, b.top);
            EXPECT_EQ(r.bottom, b.bottom);
            const PixelRect before =
                DialogUnitsToPixels(controls[static_cast<std::size_t>(buddy)].x,
                                    controls[static_cast<std::size_t>(buddy)].y,
                                    controls[static_cast<std::size_t>(buddy)].w,
                                    controls[static_cast<std::size_t>(buddy)].h, units);
            EXPECT_EQ(r.right, before.right) << "the spin leaves its buddy's old rectangle";
            EXPECT_EQ(r.Width(),
                      DialogUnitsToPixels(controls[i].x, 0, controls[i].w, 1, units).Width());
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (layout.controls[j].Overlaps(r)) {
                EXPECT_TRUE(TemplateOverlap(controls[i], controls[j]))
                    << Describe(controls[i], i) << " overlaps " << Describe(controls[j], j);
            }
        }
    }
}

TEST(DialogLayout, ControlsFitAndDoNotCollideAtSeveralFonts) {
    for (const DialogBaseUnits units : {DialogBaseUnits{6, 13}, DialogBaseUnits{7, 15},
                                        DialogBaseUnits{8, 17}, DialogBaseUnits{9, 19}}) {
        CheckLayout(res::OptionsDialogTemplate(), units);
        CheckLayout(res::AboutDialogTemplate(), units);
    }
}

}  // namespace
}  // namespace zephra::platform
