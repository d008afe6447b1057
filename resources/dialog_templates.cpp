/*
 * Holds the two dialogs as constant tables and looks them up. A DialogTemplate points through
 * spans at its control table and list entries, which have static storage, so the references and
 * pointers handed out stay valid for the whole run. A caller takes a template by accessor or by
 * number and then finds a control in it by id.
 */
#include "resources/dialog_templates.h"

#include <array>

#include "resources/resource_ids.h"
#include "resources/sound_table.h"

namespace zephra::res {
namespace {

using K = ControlKind;

constexpr ControlStyle kLabel{.startsGroup = true};
constexpr ControlStyle kAutoCheck{.tabStop = true, .startsGroup = true, .automatic = true};
constexpr ControlStyle kEditBox{.tabStop = true, .border = true, .autoHScroll = true};
// The buddy is whichever control stands just before the spin, so an edit box and its spin must
// stay neighbours in the table. With spinNoThousands a position of 1000 is written as 1000, not
// 1,000.
constexpr ControlStyle kSpin{.spinAutoBuddy = true,
                             .spinSetBuddyInt = true,
                             .spinAlignRight = true,
                             .spinArrowKeys = true,
                             .spinWrap = true,
                             .spinNoThousands = true};

// The two radio buttons exclude each other because kIdcWaveFile lacks startsGroup: the group
// opened by kIdcBuiltInSound runs on until kIdcListen opens the next. The letters after '&' are
// access keys and differ within the dialog (P, S, W, B, L, F, D). The frames have no caption of
// their own; " Sound " and " Display " are labels on their top edges, at y 7 and 130. The array
// size must match the entries: one too high still compiles and appends a blank control.
constexpr std::array<ControlTemplate, 22> kOptionsControls = {{
    {kIdcPlaySound,
     K::CheckBox,
     "&Play the following sound when the wind is above",
     15,
     20,
     168,
     10,
     {.tabStop = true, .automatic = true}},
    {kIdcSoundLimit, K::Edit, "", 183, 19, 25, 12, kEditBox},
    {kIdcSoundLimitSpin, K::Spin, "", 209, 19, 11, 12, kSpin},
    {kIdcBuiltInSound, K::RadioButton, "Play this &sound:", 33, 34, 63, 10, kAutoCheck},
    {kIdcSoundList,
     K::ComboBox,
     "",
     45,
     46,
     102,
     51,
     {.tabStop = true, .dropDown = true, .sorted = true, .vScroll = true}},
    {kIdcWaveFile, K::RadioButton, "Play this &wave file:", 33, 62, 74, 10, {.automatic = true}},
    {kIdcSoundFile, K::Edit, "", 45, 75, 188, 14, kEditBox},
    {kIdcBrowse, K::PushButton, "&Browse...", 240, 75, 50, 14, {}},
    {kIdcListen,
     K::PushButton,
     "&Listen to selected sound",
     101,
     101,
     104,
     14,
     {.tabStop = true, .startsGroup = true}},
    {kIdcFlashSpeed, K::CheckBox, "&Flash the wind speed when the wind is above", 15, 144, 157, 10,
     kAutoCheck},
    {kIdcFlashLimit, K::Edit, "", 174, 143, 25, 12, kEditBox},
    {kIdcFlashLimitSpin, K::Spin, "", 199, 143, 11, 12, kSpin},
    {kIdcCheckOldData, K::CheckBox, "&Display '?' when data is more than", 15, 164, 119, 10,
     kAutoCheck},
    {kIdcOldDataLimit, K::Edit, "", 137, 163, 37, 12, kEditBox},
    {kIdcOldDataLimitSpin, K::Spin, "", 162, 163, 11, 12, kSpin},
    {kIdButtonOk, K::PushButton, "OK", 97, 189, 50, 14, {.tabStop = true, .defaultButton = true}},
    {kIdButtonCancel, K::PushButton, "Cancel", 160, 189, 50, 14, {.tabStop = true}},
    {kIdcNone, K::GroupBox, "", 7, 7, 293, 116, {}},
    {kIdcNone, K::GroupBox, "", 7, 130, 293, 53, {}},
    {kIdcNone, K::Static, " Display ", 13, 130, 28, 8, kLabel},
    {kIdcNone, K::Static, " Sound ", 13, 7, 26, 8, kLabel},
    {kIdcNone, K::Static, "minutes old.", 180, 165, 46, 8, kLabel},
}};

// The combo box is sorted, so a position in the shown list need not be the position in
// kSoundListStoredOrder.
constexpr std::array<ListInit, 1> kOptionsListInit = {{{kIdcSoundList, kSoundListStoredOrder}}};

// Table order is not the order on screen; y decides that. The text blocks between y 46 and 225 are
// 2 to 4 units apart, so a text that needs more height means moving those below it. The frame from
// y 230 to 308 encloses the two board texts. The speeds 14 and 40 are plain text here and follow
// no constant. There is no button, so the template offers the close box for closing.
constexpr std::array<ControlTemplate, 13> kAboutControls = {{
    {kIdcNone, K::Icon, "", 70, 17, 20, 20, {}, kIconAbout},
    {kIdcNone,
     K::Static,
     "Zephra Version 2.3",
     99,
     10,
     119,
     8,
     {.startsGroup = true, .noPrefix = true}},
    {kIdcNone, K::Static, "Freeware by Tollaby Software", 99, 25, 148, 8, kLabel},
    {kIdcNone, K::Static,
     "Comments, suggestions and bug reports are welcome: please write to "
     "zephra@tollaby.example.com.",
     7, 207, 264, 18, kLabel},
    {kIdcNone, K::Static,
     "I wrote Zephra so that I could see from my desk whether it was worth taking the board "
     "down to the lake. I hope it saves you a few wasted trips too. See you on the water!",
     7, 164, 264, 26, kLabel},
    {kIdcNone, K::Static,
     "Zephra monitors the wind conditions on the lake as reported by the weather station on "
     "the data provider's web site.",
     7, 46, 264, 18, kLabel},
    {kIdcNone, K::Static,
     "When Zephra is first started, a windsurfer icon will be displayed in the system tray on "
     "the task bar.  Then, once the network connection is made and the wind speed information "
     "is available, the wind speed will be displayed on the task bar.",
     7, 67, 264, 26, kLabel},
    {kIdcNone, K::Static,
     "Wind speeds between 0 and 14 are displayed in blue; speeds higher than 14 are displayed "
     "in red.  Speeds higher than 40 are indicated by an exclamation point.  A question mark "
     "is displayed if the wind information is either old or not currently available.",
     7, 96, 264, 34, kLabel},
    {kIdcNone, K::Static,
     "Holding the cursor over the wind speed will cause a synopsis of the wind conditions to "
     "be displayed in a \"tool tip\" window.  This window shows the direction and the peak "
     "gust information in addition to the current wind speed.",
     7, 133, 264, 28, kLabel},
    {kIdcNone, K::Static, "Many thanks to the data provider for sharing its readings.", 7, 194, 264,
     11, kLabel},
    {kIdcNone, K::Static,
     "Interested? Write to boards@tollaby.example.com and put \"Board\" in the subject.", 41, 282,
     195, 17, kLabel},
    {kIdcNone, K::Static,
     "For sale: a well-kept freeride board of about 140 litres with a 6.5 square metre sail, "
     "mast and boom. Forgiving in light winds and ideal for learners. A fair price to a good "
     "home.",
     41, 242, 195, 34, kLabel},
    {kIdcNone, K::GroupBox, "", 25, 230, 226, 78, {}},
}};

// Dialog units come from the font, so a change of its name or size rescales all the positions and
// sizes in the control table.
constexpr DialogTemplate kAbout{
    kIddAboutBox, "About Zephra", 0, 0, 278, 318, "MS Sans Serif", 8, true, true, true,
    true,         kAboutControls, {}};

constexpr DialogTemplate kOptions{
    kIddOptions,      "Options",       0, 0, 307, 210, "MS Sans Serif", 8, true, true, true, true,
    kOptionsControls, kOptionsListInit};

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
    return kAbout;
}

const DialogTemplate& OptionsDialogTemplate() {
    return kOptions;
}

const DialogTemplate* FindDialogTemplate(int id) {
    if (id == kIddAboutBox) {
        return &kAbout;
    }
    if (id == kIddOptions) {
        return &kOptions;
    }
    return nullptr;
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
    // Many controls share kIdcNone; without this test the search would return the first of them,
    // in the About box the icon.
    if (id == kIdcNone) {
        return nullptr;
    }
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

}  // namespace zephra::res
