#include "platform/common/dialog_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

constexpr std::size_t kPlaySoundBox = 0;   // "&Play the following sound when the wind is above"
constexpr std::size_t kDisplayTitle = 19;  // " Display ", on the lower frame's top edge

// Needs of a few controls by index; every other caption needs nothing.
CaptionNeeds Needs(std::vector<std::pair<std::size_t, CaptionSize>> table) {
    return [table = std::move(table)](std::size_t index, const PixelRect&) {
        for (const auto& [at, need] : table) {
            if (at == index) {
                return need;
            }
        }
        return CaptionSize{};
    };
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
void CheckLayout(const res::DialogTemplate& dialog, const DialogLayout& layout) {
    const DialogBaseUnits units = layout.units;
    std::ostringstream trace;
    trace << "template " << dialog.id << " at " << units.x << '+' << units.xSixteenths << "/16 / "
          << units.y;
    SCOPED_TRACE(trace.str());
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

// As measured on sway with Qt's Wayland plugin: the desktop's 9 point font is 13 pixels there
// (12 on X11), the letters 417 pixels wide and 15 high; " Display " takes 57x16 in a box 15
// high, the play-sound box's caption 343 pixels. The box one pixel short grows into the free
// space below it, and the widening stops three sixteenths of a pixel past the font's unit: no
// width would give that pixel of height, and waiting for it doubled the dialog.
TEST(DialogLayout, WaylandMetricsWidenBySixteenthsAndGrowTheShortBox) {
    const res::DialogTemplate& options = res::OptionsDialogTemplate();
    const DialogBaseUnits font = BaseUnitsFromFont(417, 15);
    ASSERT_EQ(font, (DialogBaseUnits{8, 15}));
    const DialogLayout layout = LayOutForCaptions(
        options, font, Needs({{kDisplayTitle, {57, 16}}, {kPlaySoundBox, {343, 0}}}));
    EXPECT_EQ(layout.units, (DialogBaseUnits{8, 15, 3}));
    EXPECT_EQ(layout.clientWidth, 628);  // twice the unit gave 1228
    EXPECT_EQ(layout.clientHeight, 394);
    EXPECT_EQ(layout.controls[kDisplayTitle].Width(), 57);
    EXPECT_EQ(layout.controls[kDisplayTitle].Height(), 16);
    EXPECT_GE(layout.controls[kPlaySoundBox].Width(), 343);
    CheckLayout(options, layout);
}

TEST(DialogLayout, X11MetricsWidenToTheNarrowestFit) {
    // The same font on X11: 12 pixels, letters 385 wide, 14 high; " Display " 52x14.
    const res::DialogTemplate& options = res::OptionsDialogTemplate();
    const DialogLayout layout =
        LayOutForCaptions(options, BaseUnitsFromFont(385, 14),
                          Needs({{kDisplayTitle, {52, 14}}, {kPlaySoundBox, {318, 0}}}));
    EXPECT_EQ(layout.units, (DialogBaseUnits{7, 14, 9}));
    EXPECT_EQ(layout.clientWidth, 580);
    EXPECT_EQ(layout.clientHeight, 368);
    CheckLayout(options, layout);
}

TEST(DialogLayout, WidensOnlyWhereWideningMakesACaptionWhole) {
    const res::DialogTemplate& options = res::OptionsDialogTemplate();
    // The play-sound box (168 units) needs 290 pixels: 6 15/16 gives 291, 6 14/16 289.
    const CaptionNeeds play290 = Needs({{kPlaySoundBox, {290, 0}}});
    EXPECT_EQ(LayOutForCaptions(options, {6, 13}, play290).units, (DialogBaseUnits{6, 13, 15}));
    EXPECT_EQ(LayOutForCaptions(options, {9, 13}, play290).units, (DialogBaseUnits{9, 13}));
    // 330 would take 7 14/16, past 5/4 of 6: the font's own unit is kept.
    EXPECT_EQ(LayOutForCaptions(options, {6, 13}, Needs({{kPlaySoundBox, {330, 0}}})).units,
              (DialogBaseUnits{6, 13}));
    const DialogLayout never =
        LayOutForCaptions(options, {6, 13}, Needs({{kPlaySoundBox, {100000, 0}}}));
    EXPECT_EQ(never.clientWidth, 461);
    // Too tall, with the radio button below: it cannot grow, and no width helps.
    DialogLayout tall = LayOutDialog(options, {6, 13});
    EXPECT_EQ(CutCaptions(options, tall, Needs({{kPlaySoundBox, {10, 30}}})), 1);
    EXPECT_EQ(tall.controls[kPlaySoundBox], LayOutDialog(options, {6, 13}).controls[kPlaySoundBox]);
    EXPECT_EQ(LayOutForCaptions(options, {6, 13}, Needs({{kPlaySoundBox, {10, 30}}})).units,
              (DialogBaseUnits{6, 13}));
    // Only where the caption is left-aligned: a push button does not grow into free space.
    constexpr std::size_t kBrowse = 7;
    DialogLayout button = LayOutDialog(options, {6, 13});
    EXPECT_EQ(
        CutCaptions(options, button, Needs({{kBrowse, {button.controls[kBrowse].Width() + 1, 0}}})),
        1);
}

TEST(DialogLayout, ControlsFitAndDoNotCollideAtSeveralFonts) {
    for (const DialogBaseUnits units : {DialogBaseUnits{6, 13}, DialogBaseUnits{7, 15},
                                        DialogBaseUnits{8, 17}, DialogBaseUnits{9, 19}}) {
        CheckLayout(res::OptionsDialogTemplate(),
                    LayOutDialog(res::OptionsDialogTemplate(), units));
        CheckLayout(res::AboutDialogTemplate(), LayOutDialog(res::AboutDialogTemplate(), units));
    }
}

}  // namespace
}  // namespace zephra::platform
