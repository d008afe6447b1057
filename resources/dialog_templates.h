// The two dialog templates as data, so that both backends build the same dialogs. Positions
// and sizes are in dialog units; controls are listed in template order, which is also the tab
// order, the order that finds a spin's buddy and the extent of a radio group.
#pragma once

#include <span>
#include <string_view>

namespace zephra::res {

enum class ControlKind {
    Static,  // a left-aligned text label that wraps within its rectangle
    Icon,    // shows an icon resource at its own size
    Edit,    // a single-line edit box
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ComboBox,
    Spin,  // an up-down control
};

// Every control is a visible child; these are the styles that differ between them.
struct ControlStyle {
    bool tabStop = false;
    bool startsGroup = false;
    bool automatic = false;      // check box or radio button that changes its state itself
    bool defaultButton = false;  // push button that Enter presses
    bool border = false;
    bool autoHScroll = false;  // edit box scrolls sideways instead of refusing text
    bool noPrefix = false;     // static text shows '&' literally
    bool dropDown = false;     // combo box with an editable field and a list that drops down
    bool sorted = false;       // combo box keeps its list sorted
    bool vScroll = false;
    // Spin: the control before it is its buddy, it writes its position into the buddy as
    // decimal text (without thousands separators), sits against the buddy's right edge,
    // steps with the arrow keys and wraps at either end.
    bool spinAutoBuddy = false;
    bool spinSetBuddyInt = false;
    bool spinAlignRight = false;
    bool spinArrowKeys = false;
    bool spinWrap = false;
    bool spinNoThousands = false;
};

struct ControlTemplate {
    int id;  // kIdcNone for controls that nobody addresses
    ControlKind kind;
    std::string_view text;  // caption, or empty
    int x, y, w, h;
    ControlStyle style;
    int iconResource = 0;  // ControlKind::Icon only
};

// Entries that the dialog's initialisation adds to a combo box's list, in stored order.
struct ListInit {
    int controlId;
    std::span<const std::string_view> entries;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int x, y, w, h;
    std::string_view fontName;
    int fontPointSize;
    // A pop-up window with caption, system menu (close box) and modal frame.
    bool popup, hasCaption, sysMenu, modalFrame;
    std::span<const ControlTemplate> controls;
    std::span<const ListInit> listInit;
};

const DialogTemplate& AboutDialogTemplate();    // template 100
const DialogTemplate& OptionsDialogTemplate();  // template 160

// The template of that number, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

// The control of that id in the template, or nullptr (kIdcNone finds nothing).
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

}  // namespace zephra::res
