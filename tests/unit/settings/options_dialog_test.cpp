// The options dialog's rules: what it shows at opening, the enabling after each click, the
// minutes check, what OK stores and saves and Cancel does not, Listen and Browse.
#include "settings/options_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialog_double.h"
#include "platform/registry.h"
#include "platform_double.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"

namespace zephra {
namespace {

using test::DialogDriver;
using Strings = std::vector<std::string>;

// Keeps the alert calls as text in the order they came, so a test can compare a whole sequence at
// once. A tray icon call leaves out its tip, and a sound's flags are written in decimal.
class RecordingOutputs : public AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const StatusText& /*tip*/) override {
        calls.push_back("icon " + std::to_string(iconId));
    }
    void StartFlashTimer() override { calls.push_back("start flash"); }
    void StopFlashTimer() override { calls.push_back("stop flash"); }
    void PlayAlertSound(const std::string& sound, std::uint32_t flags) override {
        calls.push_back("play " + sound + " " + std::to_string(flags));
    }
    Strings calls;
};

platform::RegKey OpenKey() {
    platform::RegKey key{};
    platform::OpenRegistryKey(platform::RegRoot::CurrentUser, kSettingsKey,
                              platform::kKeyRead | platform::kKeyWrite, &key);
    return key;
}

// Writes straight to the store, past the dialog. A test that counts the dialog's own writes calls
// ResetPlatformDouble after storing, which drops the events up to then but keeps the stored
// values.
void StoreNumber(const char* name, std::uint32_t value) {
    platform::RegKey key = OpenKey();
    platform::SetRegistryValue(key, name, platform::kRegDword, &value, sizeof value);
    platform::CloseRegistryKey(key);
}

void StoreText(const char* name, const std::string& text) {
    platform::RegKey key = OpenKey();
    // size() + 1 counts the terminating null, which belongs to the data of a REG_SZ value: "gust"
    // is stored as five bytes.
    platform::SetRegistryValue(key, name, platform::kRegSz, text.c_str(),
                               static_cast<std::uint32_t>(text.size() + 1));
    platform::CloseRegistryKey(key);
}

// The stored value as "dword N" or "sz TEXT"; "" when there is none.
std::string Stored(const char* name) {
    platform::RegKey key = OpenKey();
    std::uint32_t type = 0;
    // The buffer starts zeroed and is longer than the texts the tests store, so what is read back
    // ends in a null for the std::string below.
    char data[300] = {};
    std::uint32_t size = sizeof data;
    const platform::RegStatus status = platform::QueryRegistryValue(key, name, &type, data, &size);
    platform::CloseRegistryKey(key);
    if (status != platform::kErrorSuccess) {
        return "";
    }
    if (type == platform::kRegDword) {
        std::uint32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        // The signed cast makes a stored 0xFFFFFFFF read as "dword -1".
        return "dword " + std::to_string(static_cast<std::int32_t>(value));
    }
    return "sz " + std::string(data);
}

// The values set since the last reset, in order, each without its prefix: "registry set " has 13
// characters, so substr(13) starts right behind it.
std::vector<std::string> RegistryWrites() {
    Strings writes;
    for (const std::string& event : test::Events()) {
        if (event.rfind("registry set ", 0) == 0) {
            writes.push_back(event.substr(13));
        }
    }
    return writes;
}

// The eight controls that are disabled together when the sound is off. It is a std::set so that it
// compares directly with what Disabled returns.
const std::set<int> kSoundControls = {
    res::kIdcSoundLimit, res::kIdcSoundLimitSpin, res::kIdcBuiltInSound, res::kIdcSoundList,
    res::kIdcWaveFile,   res::kIdcSoundFile,      res::kIdcBrowse,       res::kIdcListen};
// The controls that Disabled asks about: the eight sound controls, and the limit box and spin of
// the flash and of the old-data check. The state of a control missing here goes unseen by
// Disabled.
const int kSwitchable[] = {
    res::kIdcSoundLimit, res::kIdcSoundLimitSpin, res::kIdcBuiltInSound, res::kIdcSoundList,
    res::kIdcWaveFile,   res::kIdcSoundFile,      res::kIdcBrowse,       res::kIdcListen,
    res::kIdcFlashLimit, res::kIdcFlashLimitSpin, res::kIdcOldDataLimit, res::kIdcOldDataLimitSpin};

// Returns the exact set, so a comparison fails for one control too many as well as for one too
// few.
std::set<int> Disabled(const DialogDriver& d) {
    std::set<int> disabled;
    for (int id : kSwitchable) {
        if (!d.Enabled(id)) {
            disabled.insert(id);
        }
    }
    return disabled;
}

// Each Open builds a new dialog object on the same four members. What has to last from one opening
// to the next, such as the last browsed folder or values that could not be saved, therefore lives
// in the fixture and not in the dialog.
class OptionsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetPlatformDouble();
        // Needed besides the reset, which leaves stored values alone: without it, one test's
        // settings would be read by the next test's dialog.
        test::ClearRegistry();
        AssignDefaultSettings(records.settings);
        // 0 is the built-in sound, 1 the wave file.
        records.settings.TypeOfSound = 0;
    }

    // Opens a dialog, runs the script in it, and answers DoModal's result.
    INT_PTR Open(std::function<void(DialogDriver&)> script) {
        COptionsDialog dialog(records, outputs, browse, unsaved);
        // The script has to be queued before DoModal, which comes back only when the dialog has
        // ended.
        test::ScriptNextDialog(std::move(script));
        return dialog.DoModal();
    }

    MonitorRecords records;
    RecordingOutputs outputs;
    BrowseMemory browse;
    UnsavedSettings unsaved;
};

TEST_F(OptionsDialogTest, OpeningShowsTheStoredSettingsWithTheRangesAndLimits) {
    StoreNumber("CheckOldData", 1);
    StoreNumber("FlashSpeed", 0);
    StoreNumber("PlaySound", 1);
    StoreNumber("FlashLimit", 25);
    StoreNumber("OldDataLimit", 10000);
    StoreNumber("SoundLimit", 3);
    StoreNumber("TypeOfSound", 1);
    StoreText("SoundFileToPlay", "/home/sailor/gust.wav");
    StoreText("PreconfiguredSound", "stomp");
    // Clears the log of the writes made above but not the values, so the empty RegistryWrites at
    // the end speaks for the dialog alone.
    test::ResetPlatformDouble();
    Open([](DialogDriver& d) {
        EXPECT_FALSE(d.Checked(res::kIdcFlashSpeed));
        EXPECT_TRUE(d.Checked(res::kIdcPlaySound));
        EXPECT_TRUE(d.Checked(res::kIdcCheckOldData));
        EXPECT_EQ(d.Text(res::kIdcFlashLimit), "25");
        EXPECT_EQ(d.Text(res::kIdcSoundLimit), "3");
        EXPECT_EQ(d.Text(res::kIdcOldDataLimit), "10000");  // no thousands separator
        EXPECT_EQ(d.Text(res::kIdcSoundFile), "/home/sailor/gust.wav");
        EXPECT_FALSE(d.Checked(res::kIdcBuiltInSound));
        EXPECT_TRUE(d.Checked(res::kIdcWaveFile));
        // The stored name is in lower case; the list shows its own spelling of it.
        EXPECT_EQ(d.Text(res::kIdcSoundList), "Stomp");

        EXPECT_EQ(d.SpinRange(res::kIdcOldDataLimitSpin), std::make_pair(1, 10000));
        EXPECT_EQ(d.SpinRange(res::kIdcSoundLimitSpin), std::make_pair(0, 40));
        EXPECT_EQ(d.SpinRange(res::kIdcFlashLimitSpin), std::make_pair(0, 40));
        EXPECT_EQ(d.LimitOf(res::kIdcSoundLimit), 2);
        EXPECT_EQ(d.LimitOf(res::kIdcFlashLimit), 2);
        EXPECT_EQ(d.LimitOf(res::kIdcSoundFile), 259);
        EXPECT_EQ(d.LimitOf(res::kIdcSoundList), 259);
        EXPECT_EQ(d.FocusedControl(), res::kIdcPlaySound);
    });
    // The reload at opening went over the records.
    EXPECT_EQ(records.settings.FlashLimit, 25);
    EXPECT_TRUE(RegistryWrites().empty());
}

TEST_F(OptionsDialogTest, TheEnablingRulesHoldAtOpening) {
    struct Case {
        int playSound, typeOfSound, flashSpeed, checkOldData;
        std::set<int> disabled;
    };
    // The rows with the sound on show that the sound type decides which side is disabled, and that
    // the flash and old-data switches each add just their own box and spin.
    const Case cases[] = {
        // Sound off: all eight sound controls, whatever the sound type.
        {0, 0, 1, 1, kSoundControls},
        {0, 1, 1, 1, kSoundControls},
        {1, 0, 1, 1, {res::kIdcSoundFile, res::kIdcBrowse}},
        {1, 1, 1, 1, {res::kIdcSoundList}},
        {1,
         0,
         0,
         1,
         {res::kIdcSoundFile, res::kIdcBrowse, res::kIdcFlashLimit, res::kIdcFlashLimitSpin}},
        {1,
         0,
         1,
         0,
         {res::kIdcSoundFile, res::kIdcBrowse, res::kIdcOldDataLimit, res::kIdcOldDataLimitSpin}},
    };
    for (const Case& c : cases) {
        test::ClearRegistry();
        StoreNumber("PlaySound", static_cast<std::uint32_t>(c.playSound));
        StoreNumber("TypeOfSound", static_cast<std::uint32_t>(c.typeOfSound));
        StoreNumber("FlashSpeed", static_cast<std::uint32_t>(c.flashSpeed));
        StoreNumber("CheckOldData", static_cast<std::uint32_t>(c.checkOldData));
        Open([&](DialogDriver& d) {
            // On a failure the four numbers name the row: 1001 is sound on, built-in sound, flash
            // off, old-data check on.
            EXPECT_EQ(Disabled(d), c.disabled)
                << c.playSound << c.typeOfSound << c.flashSpeed << c.checkOldData;
        });
    }
}

TEST_F(OptionsDialogTest, TheEnablingRulesFollowEachClick) {
    Open([](DialogDriver& d) {
        // Defaults: sound on, built-in sound, flash on, old-data check on.
        d.Click(res::kIdcWaveFile);
        EXPECT_EQ(Disabled(d), (std::set<int>{res::kIdcSoundList}));
        d.Click(res::kIdcPlaySound);  // off
        EXPECT_EQ(Disabled(d), kSoundControls);
        d.Click(res::kIdcPlaySound);  // on again: the wave file is still chosen
        EXPECT_EQ(Disabled(d), (std::set<int>{res::kIdcSoundList}));
        d.Click(res::kIdcBuiltInSound);
        EXPECT_EQ(Disabled(d), (std::set<int>{res::kIdcSoundFile, res::kIdcBrowse}));
        d.Click(res::kIdcFlashSpeed);
        d.Click(res::kIdcCheckOldData);
        EXPECT_EQ(Disabled(d), (std::set<int>{res::kIdcSoundFile, res::kIdcBrowse,
                                              res::kIdcFlashLimit, res::kIdcFlashLimitSpin,
                                              res::kIdcOldDataLimit, res::kIdcOldDataLimitSpin}));
    });
    EXPECT_TRUE(test::MessageBoxes().empty());
}

// An empty sound limit makes a reading of the controls fail with a message, so the message box
// tells which clicks read them. The sound, flash and sound-type clicks do; the old-data check box
// does not.
TEST_F(OptionsDialogTest, OnlyTheOldDataCheckBoxClickLeavesTheOtherControlsUnread) {
    const int readingClicks[] = {res::kIdcPlaySound, res::kIdcFlashSpeed, res::kIdcBuiltInSound,
                                 res::kIdcWaveFile};
    for (int id : readingClicks) {
        test::ResetPlatformDouble();
        Open([&](DialogDriver& d) {
            d.Type(res::kIdcSoundLimit, "");
            d.Click(id);
            EXPECT_EQ(test::MessageBoxes(), Strings{"Zephra: Please enter an integer."}) << id;
            EXPECT_EQ(d.FocusedControl(), res::kIdcSoundLimit);
        });
    }
    test::ResetPlatformDouble();
    Open([](DialogDriver& d) {
        d.Type(res::kIdcSoundLimit, "");
        d.Click(res::kIdcCheckOldData);
        EXPECT_TRUE(test::MessageBoxes().empty());
    });
}

TEST_F(OptionsDialogTest, TheMinutesMustBeAWholeNumberFrom1To10000) {
    struct Case {
        const char* typed;
        int stored;  // 0: refused
    };
    // The reading skips leading blanks and stops behind the digits: " 20" gives 20 and "15 min"
    // gives 15. The text of twenty nines is refused, not wrapped round into some number within the
    // range.
    const Case cases[] = {
        {"1", 1},     {"10000", 10000}, {" 20", 20}, {"15 min", 15}, {"0", 0},
        {"10001", 0}, {"", 0},          {"abc", 0},  {"-5", 0},      {"99999999999999999999", 0}};
    for (const Case& c : cases) {
        test::ResetPlatformDouble();
        test::ClearRegistry();
        // The value that a refused entry must leave in place. For "15 min" the record proves
        // nothing by itself, since 15 is also the result; there the check of the stored dword
        // does.
        records.settings.OldDataLimit = 15;
        const INT_PTR result = Open([&](DialogDriver& d) {
            d.Type(res::kIdcOldDataLimit, c.typed);
            d.PressEnter();
            if (c.stored == 0) {
                EXPECT_FALSE(d.Result()) << c.typed;  // the dialog stays open
                EXPECT_EQ(test::MessageBoxes(),
                          Strings{"Zephra: Please enter a number between 1 and 10000."})
                    << c.typed;
                // A refused OK leaves the dialog up, so Esc ends it and DoModal answers IDCANCEL.
                d.PressEscape();
            }
        });
        if (c.stored == 0) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(records.settings.OldDataLimit, 15) << c.typed;
            EXPECT_TRUE(RegistryWrites().empty()) << c.typed;
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(records.settings.OldDataLimit, c.stored) << c.typed;
            EXPECT_EQ(Stored("OldDataLimit"), "dword " + std::to_string(c.stored)) << c.typed;
            EXPECT_TRUE(test::MessageBoxes().empty()) << c.typed;
        }
    }
}

TEST_F(OptionsDialogTest, OkStoresAppliesTheFlashAndSavesAllNine) {
    {
        // The inner block gives the lock back before the dialog opens, so it is not held here
        // while OK works on the records.
        RecordsLock lock(records.lock);
        records.state.speed = 25;  // above the flash limit of 20 that will be raised
        records.state.flashing = true;
    }
    const INT_PTR result = Open([](DialogDriver& d) {
        d.Click(res::kIdcCheckOldData);  // off
        d.Type(res::kIdcFlashLimit, "30");
        d.Type(res::kIdcSoundLimit, "99");  // not held to the spin's range
        d.Type(res::kIdcOldDataLimit, "45");
        // This click enables the sound file box and disables the list. The text typed into the
        // list below is still read and saved, as the check for "Gale" shows.
        d.Click(res::kIdcWaveFile);
        d.Type(res::kIdcSoundFile, "/home/sailor/gust.wav");
        d.Type(res::kIdcSoundList, "Gale");
        d.PressEnter();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Stored("CheckOldData"), "dword 0");
    // Neither this switch nor the sound one was touched. OK writes them too, since it saves all
    // nine values and not just the changed ones.
    EXPECT_EQ(Stored("FlashSpeed"), "dword 1");
    EXPECT_EQ(Stored("PlaySound"), "dword 1");
    EXPECT_EQ(Stored("FlashLimit"), "dword 30");
    EXPECT_EQ(Stored("OldDataLimit"), "dword 45");
    EXPECT_EQ(Stored("SoundLimit"), "dword 99");
    EXPECT_EQ(Stored("TypeOfSound"), "dword 1");
    EXPECT_EQ(Stored("SoundFileToPlay"), "sz /home/sailor/gust.wav");
    EXPECT_EQ(Stored("PreconfiguredSound"), "sz Gale");
    EXPECT_EQ(records.settings.FlashLimit, 30);
    EXPECT_EQ(records.settings.PreconfiguredSound, "Gale");
    // 25 is no longer above the flash limit: the flash stops.
    EXPECT_NE(std::find(outputs.calls.begin(), outputs.calls.end(), "stop flash"),
              outputs.calls.end());
    EXPECT_FALSE(records.state.flashing);
}

// A save that fails is said, in a message box the dialog owns; the new values hold for this
// run and the dialog closes as after a save.
TEST_F(OptionsDialogTest, OkWhenTheSaveFailsSaysSoAndKeepsTheNewValuesForThisRun) {
    StoreNumber("FlashLimit", 22);
    test::ResetPlatformDouble();
    // Set only after StoreNumber, so that 22 reaches the store and the dialog's own save is what
    // fails.
    test::FailRegistryWrites(platform::kErrorAccessDenied);
    const INT_PTR result = Open([](DialogDriver& d) {
        d.Type(res::kIdcFlashLimit, "30");
        d.PressEnter();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(test::MessageBoxes(),
              Strings{"Zephra: Could not save the settings: " +
                      platform::DescribeRegistryFailure(platform::kErrorAccessDenied)});
    const Strings events = test::Events();
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) {
                               return e.starts_with("dialog message Zephra: Could not save");
                           }),
              events.end())
        << "the dialog owns the message";
    EXPECT_EQ(records.settings.FlashLimit, 30);

    // Opened again, the dialog shows what is in effect, not the store it could not write.
    Open([](DialogDriver& d) {
        EXPECT_EQ(d.Text(res::kIdcFlashLimit), "30");
        d.PressEscape();
    });
    EXPECT_EQ(records.settings.FlashLimit, 30);
    // kErrorSuccess lets writes through again. The store still holds 22 from before the failed
    // save.
    test::FailRegistryWrites(platform::kErrorSuccess);
    EXPECT_EQ(Stored("FlashLimit"), "dword 22");

    // Once a save succeeds, the store is the settings again.
    EXPECT_EQ(Open([](DialogDriver& d) { d.PressEnter(); }), IDOK);
    EXPECT_EQ(Stored("FlashLimit"), "dword 30");
    // A value that differs from the 30 in effect: if the dialog still preferred the unsaved values
    // after a good save, it would show 30 here and not 24.
    StoreNumber("FlashLimit", 24);
    Open([](DialogDriver& d) {
        EXPECT_EQ(d.Text(res::kIdcFlashLimit), "24");
        d.PressEscape();
    });
}

TEST_F(OptionsDialogTest, OkWithASpeedBoxWithoutANumberStoresNothingAndStaysOpen) {
    Open([](DialogDriver& d) {
        // A valid flash limit that must not get through: one box that cannot be read keeps the
        // whole entry out of the settings, so 3 does not replace 20.
        d.Type(res::kIdcFlashLimit, "3");
        d.Type(res::kIdcSoundLimit, "x");
        d.PressEnter();
        EXPECT_FALSE(d.Result());
        EXPECT_EQ(test::MessageBoxes(), Strings{"Zephra: Please enter an integer."});
        EXPECT_EQ(d.FocusedControl(), res::kIdcSoundLimit);
        d.PressEscape();
    });
    EXPECT_EQ(records.settings.FlashLimit, 20);
    EXPECT_TRUE(RegistryWrites().empty());
}

TEST_F(OptionsDialogTest, CancelAfterChangesWritesNothing) {
    StoreNumber("FlashLimit", 22);
    test::ResetPlatformDouble();
    const INT_PTR result = Open([](DialogDriver& d) {
        d.Type(res::kIdcFlashLimit, "33");
        // This click reads the controls, so the dialog has already taken in the 33 when Esc comes.
        // It must still not reach the settings.
        d.Click(res::kIdcPlaySound);
        d.Type(res::kIdcOldDataLimit, "0");
        d.PressEscape();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(RegistryWrites().empty());
    EXPECT_EQ(records.settings.FlashLimit, 22);  // as reloaded at opening
    EXPECT_EQ(records.settings.PlaySound, 1);
    EXPECT_TRUE(outputs.calls.empty());
}

TEST_F(OptionsDialogTest, ListenPlaysWhatTheControlsNowSayAsTheAlertWould) {
    Open([](DialogDriver& d) {
        d.Click(res::kIdcListen);
        d.Type(res::kIdcSoundList, "Gale");
        d.Click(res::kIdcListen);
        d.Click(res::kIdcWaveFile);
        d.Type(res::kIdcSoundFile, "/home/sailor/gust.wav");
        d.Click(res::kIdcListen);
    });
    // The built-in sounds go out by name and the wave file by its path, each kind with its own
    // flags.
    EXPECT_EQ(outputs.calls, (Strings{"play Alarm 262149", "play Gale 262149",
                                      "play /home/sailor/gust.wav 131073"}));
    EXPECT_TRUE(test::MessageBoxes().empty());
}

// Two openings with two clicks each: one message for each opening makes two, while the sound goes
// out on each click, which makes four.
TEST_F(OptionsDialogTest, ListenSaysOnceForEachOpeningWhyNothingCanBeHeard) {
    test::SetSoundProblem("no sound server answers");
    for (int opening = 0; opening < 2; ++opening) {
        Open([](DialogDriver& d) {
            d.Click(res::kIdcListen);
            d.Click(res::kIdcListen);
        });
    }
    EXPECT_EQ(test::MessageBoxes(),
              (Strings{"Zephra: The sound cannot be played: no sound server answers.",
                       "Zephra: The sound cannot be played: no sound server answers."}));
    EXPECT_EQ(outputs.calls.size(), 4u);  // it plays all the same: the server may come back
}

TEST_F(OptionsDialogTest, BrowseStartsInTheSoundFolderThenInTheLastChosenFolder) {
    test::AnswerNextFileDialog(std::nullopt);  // cancelled: nothing changes
    test::AnswerNextFileDialog("/home/sailor/sounds/gust.wav");
    test::AnswerNextFileDialog("/media/usb/hoot.wav");
    Open([](DialogDriver& d) {
        // Browse is disabled while the built-in sound is chosen, so the wave file has to be
        // clicked first.
        d.Click(res::kIdcWaveFile);
        d.Click(res::kIdcBrowse);
        EXPECT_EQ(d.Text(res::kIdcSoundFile), "");
        d.Type(res::kIdcSoundLimit, "33");  // typed since the last reading
        d.Click(res::kIdcBrowse);
        EXPECT_EQ(d.Text(res::kIdcSoundFile), "/home/sailor/sounds/gust.wav");
        // Every member went back into its control: the typed speed is the member's again.
        EXPECT_EQ(d.Text(res::kIdcSoundLimit), "17");
        EXPECT_FALSE(d.Checked(res::kIdcBuiltInSound));
    });
    Open([](DialogDriver& d) {
        d.Click(res::kIdcWaveFile);
        d.Click(res::kIdcBrowse);
        EXPECT_EQ(d.Text(res::kIdcSoundFile), "/media/usb/hoot.wav");
    });
    const auto calls = test::FileDialogCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].initialFolder, "<sound folder>");
    // The cancelled call chose no folder, so the second one starts in the sound folder again.
    EXPECT_EQ(calls[1].initialFolder, "<sound folder>");
    // The folder is the chosen path up to and including its last slash. The new dialog knows it
    // from browse, which outlives the first dialog.
    EXPECT_EQ(calls[2].initialFolder, "/home/sailor/sounds/");
    EXPECT_EQ(calls[0].defaultExtension, "wav");
    EXPECT_EQ(calls[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"Wave Files (*.wav)", "*.wav"}}));
    EXPECT_TRUE(calls[0].ownedByDialog);
    EXPECT_EQ(browse.BrowseFolder, "/media/usb/");
    EXPECT_TRUE(browse.BrowseFolderChosen);
}

}  // namespace
}  // namespace zephra
