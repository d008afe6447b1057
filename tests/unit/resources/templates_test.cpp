/*
 * Checks the dialog templates, the menu and the strings for rules that the compiler cannot
 * enforce. Several of them concern the order of controls in a template, because spins and radio
 * groups find their partners by position and not by id. The others compare tables that have to
 * agree, such as the sound list with the built-in sounds and the menu with the known commands.
 * Moving or adding a control can therefore break a test here although each id is still right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "resources/app_resources.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/sound_table.h"

namespace zephra::res {
namespace {

TEST(DialogTemplates, ControlIdsAreUnique) {
    for (const DialogTemplate* dialog : {&AboutDialogTemplate(), &OptionsDialogTemplate()}) {
        std::set<int> ids;
        for (const ControlTemplate& control : dialog->controls) {
            // Controls without an id of their own share kIdcNone, so that value may repeat.
            if (control.id != kIdcNone) {
                EXPECT_TRUE(ids.insert(control.id).second)
                    << "template " << dialog->id << " repeats control " << control.id;
            }
        }
    }
}

// Each spin takes the control just before it as its buddy: that must be its edit box.
TEST(DialogTemplates, EverySpinFollowsItsEditBox) {
    const DialogTemplate& options = OptionsDialogTemplate();
    // Each pair is a spin and the edit box expected right before it.
    const std::pair<int, int> spins[] = {{kIdcSoundLimitSpin, kIdcSoundLimit},
                                         {kIdcFlashLimitSpin, kIdcFlashLimit},
                                         {kIdcOldDataLimitSpin, kIdcOldDataLimit}};
    for (const auto& [spin, buddy] : spins) {
        const ControlTemplate* control = FindControl(options, spin);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->kind, ControlKind::Spin);
        EXPECT_TRUE(control->style.spinAutoBuddy && control->style.spinWrap &&
                    control->style.spinSetBuddyInt && control->style.spinNoThousands);
        // FindControl() points into the template's own array, so the element before it is the
        // preceding control. A spin must therefore not be the first control.
        const ControlTemplate* before = control - 1;
        EXPECT_EQ(before->id, buddy);
        EXPECT_EQ(before->kind, ControlKind::Edit);
    }
}

// The radio group runs from 1008 to the next control that starts a group, and has to hold
// exactly the two radio buttons, built-in sound first.
TEST(DialogTemplates, SoundRadioGroupHoldsTheTwoButtonsInOrder) {
    const DialogTemplate& options = OptionsDialogTemplate();
    const ControlTemplate* first = FindControl(options, kIdcBuiltInSound);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->style.startsGroup);
    std::vector<int> radios;
    for (const ControlTemplate* c = first; c != options.controls.data() + options.controls.size();
         ++c) {
        // The first button starts the group itself and is passed over; the next control with the
        // flag ends the group and has to be the listen button.
        if (c != first && c->style.startsGroup) {
            EXPECT_EQ(c->id, kIdcListen);
            break;
        }
        // Other kinds of control may stand between the buttons without upsetting the group.
        if (c->kind == ControlKind::RadioButton) {
            radios.push_back(c->id);
        }
    }
    // Compared as a vector, so the order counts as well as the members.
    EXPECT_EQ(radios, (std::vector<int>{kIdcBuiltInSound, kIdcWaveFile}));
}

TEST(DialogTemplates, SoundListNamesTheSevenBuiltInSounds) {
    const DialogTemplate& options = OptionsDialogTemplate();
    ASSERT_EQ(options.listInit.size(), 1u);
    EXPECT_EQ(options.listInit[0].controlId, kIdcSoundList);
    // Sets make the order of the list irrelevant, but they also hide repeats, which is why the
    // plain counts are compared at the end.
    std::set<std::string_view> listed(options.listInit[0].entries.begin(),
                                      options.listInit[0].entries.end());
    std::set<std::string_view> sounds;
    for (const BuiltInSound& sound : kBuiltInSounds) {
        sounds.insert(sound.listName);
        // Compares addresses: each name shown in the list must lead back to its very own table
        // entry, not to another with a similar name.
        EXPECT_EQ(FindBuiltInSound(sound.listName), &sound);
    }
    EXPECT_EQ(listed, sounds);
    EXPECT_EQ(options.listInit[0].entries.size(), kBuiltInSounds.size());
}

// Gathers the commands of all popups into one set, so an item that is missing and one that is new
// both fail, while its place in the menu does not matter.
TEST(AppResources, MenuCommandsAndStringsAreTheOnesTheProgramHandles) {
    std::set<int> commands;
    for (const MenuPopup& popup : kMainFrameMenu) {
        for (const MenuCommand& item : popup.items) {
            commands.insert(item.command);
        }
    }
    EXPECT_EQ(commands, (std::set<int>{kIdAppExit, kIdViewWindPage, kIdOptions, kIdAppAbout}));
    EXPECT_EQ(LoadResourceString(kIdsAppTitle), "Zephra");
    EXPECT_EQ(LoadResourceString(kIdsMainFrameTitle), "Zephra");
    // An id without a string is expected to give an empty text rather than an error.
    EXPECT_EQ(LoadResourceString(1), "");
}

}  // namespace
}  // namespace zephra::res
