// Dialogs on the real dialog manager and controls: templates 100 and 160 run modally over the
// hidden frame, driven from inside their own modal loop by posted messages, as keys and clicks
// would arrive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/text_scan.h"
#include "platform/dialog.h"
#include "platform/win32/win32_backend.h"
#include "resources/resource_ids.h"
#include "tests/integration/platform/win32/win32_test_support.h"

// The common dialogs' control numbers, after <windows.h>.
#include <dlgs.h>

namespace zephra::test {
namespace {

using platform::CDataExchange;
using platform::CDialog;
using platform::DialogControls;
using platform::win32::DialogHandleOf;
using platform::win32::HandleOf;

// A dialog that records what reaches its map, with one radio group in its data exchange.
class ProbeDialog : public CDialog {
  public:
    ProbeDialog(UINT id, platform::CWnd* parent) : CDialog(id, parent) {}

    // One click as its handler met it. The tick is read inside the handler, which shows whether
    // the control had already changed state when the command arrived.
    struct Click {
        UINT id;
        bool checkedInHandler;
    };
    std::vector<Click> clicks;
    // Counts the EN_CHANGE notices of the sound file box, to show whether setting its text from
    // code sends one.
    int fileBoxChanges = 0;
    // The index of the ticked button in the group that starts at kIdcBuiltInSound: 0 is the first,
    // 1 the second, -1 none. UpdateData carries it to and from the controls.
    int radio = -1;

    // The base gives a pointer, dereferenced here without a null test, so call this while the
    // dialog is open, as the steps and handlers do.
    DialogControls& Controls() { return *CDialog::Controls(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        platform::DDX_Radio(pDX, res::kIdcBuiltInSound, radio);
    }
    void OnPlaySound() { Record(res::kIdcPlaySound); }
    void OnWaveFile() { Record(res::kIdcWaveFile); }
    void OnFileBoxChange() { ++fileBoxChanges; }

    DECLARE_MESSAGE_MAP()

  private:
    void Record(int id) { clicks.push_back({static_cast<UINT>(id), Controls().Checked(id)}); }
};

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
ON_BN_CLICKED(res::kIdcPlaySound, OnPlaySound)
ON_BN_CLICKED(res::kIdcWaveFile, OnWaveFile)
ON_CONTROL(EN_CHANGE, res::kIdcSoundFile, OnFileBoxChange)
END_MESSAGE_MAP()

// Steps run inside the dialog's modal loop, one per tick of a thread timer. A timer tick comes
// only once the posted messages before it are handled, so each step sees the last one's effect.
class Script {
  public:
    using Step = std::function<void(HWND dialog)>;

    // Runs the dialog with the steps; a dialog still open after some 20 s of ticks is ended
    // with kStuck, so that a broken backend fails the test instead of hanging it.
    static INT_PTR Run(ProbeDialog& dialog, std::vector<Step> steps) {
        // DoModal returns after the dialog has ended, so the script can live in this frame while
        // Tick reaches it through current_.
        Script script{dialog, std::move(steps)};
        current_ = &script;
        // A timer without a window ignores the id passed in and returns a new one, which KillTimer
        // needs. Its callback gets no pointer of ours, hence current_.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, Tick);
        const INT_PTR result = dialog.DoModal();
        ::KillTimer(nullptr, timer);
        current_ = nullptr;
        return result;
    }

    // Differs from IDOK and IDCANCEL, so a dialog that had to be ended by force fails a test that
    // compares the result.
    static constexpr INT_PTR kStuck = 4242;

    // Called from a step: run it again on the next tick, for a step that waits for something.
    static void Again() { current_->again_ = true; }

  private:
    Script(ProbeDialog& dialog, std::vector<Step> steps)
        : dialog_(dialog), steps_(std::move(steps)) {}

    // Runs at most one step per tick. Ticks that come before the dialog has a window, or while a
    // step is still running, return early and do not count towards the limit. Once the steps are
    // used up, ticks go on idly until the dialog ends or the limit is reached.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* script = current_;
        HWND hwnd = script != nullptr ? DialogHandleOf(&script->dialog_) : nullptr;
        if (hwnd == nullptr || script->busy_) {
            return;
        }
        // A step may open a message box or a file dialog, whose own loop fires this timer again.
        // Without busy_ the next step would run inside the current one and could end the dialog
        // beneath the open box.
        script->busy_ = true;
        // The limit is tested before the steps, so a step that keeps calling Again() is bounded
        // too: 600 ticks of 30 ms are 18 s at the least.
        if (++script->ticks_ > 600) {
            ::EndDialog(hwnd, kStuck);
        } else if (script->next_ < script->steps_.size()) {
            // Cleared before the step, so one call of Again() repeats it once; the step must ask
            // anew each time it runs.
            script->again_ = false;
            script->steps_[script->next_](hwnd);
            if (!script->again_) {
                ++script->next_;
            }
        }
        script->busy_ = false;
    }

    static inline Script* current_ = nullptr;
    ProbeDialog& dialog_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int ticks_ = 0;
    bool busy_ = false;
    bool again_ = false;
};

// The messages are posted, not sent, so that they pass through the modal loop, where the dialog
// manager turns Enter and Esc into commands. In the key-up value, 0xC0000001, the two top bits say
// that the key was down and is being released, and the 1 is the repeat count.
void PostKey(HWND target, WPARAM key) {
    ::PostMessageA(target, WM_KEYDOWN, key, 1);
    ::PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Where keys typed now would go: the focused control, else the dialog itself.
HWND KeyTarget(HWND dialog) {
    HWND focus = ::GetFocus();
    return focus != nullptr ? focus : dialog;
}

// Each test gets a new frame to own its dialogs, and a frame that cannot load stops the test
// before its body. The order of the fields makes app_ exist before frame_ and outlive it.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(frame_.LoadFrame(res::kIdrMainFrame)); }

    platform::CWinApp app_;
    RecordingFrame frame_;
};

// The first step does all the work on the controls and keeps what it saw in locals, which are
// checked after the modal loop is over. The click gets a step of its own, so that it has been
// handled by the time the last step closes the dialog.
TEST_F(DialogTest, OptionsControlsRoundTripWithoutClicks) {
    ProbeDialog dialog(res::kIddOptions, &frame_);
    std::vector<std::string> list;
    std::string longRead, veryLongRead, selected;
    int limitEdit = 0, limitCombo = 0;
    DWORD selection = 0;
    bool focused = false, disabled = false, enabledAgain = false;
    HWND owner = nullptr;
    const std::string text259(259, 'x');
    // The last character differs from the rest, so a text cut short or altered at its end would
    // show.
    const std::string text1000 = std::string(999, 'y') + "z";

    const INT_PTR result = Script::Run(
        dialog, {[&](HWND hwnd) {
                     owner = ::GetWindow(hwnd, GW_OWNER);
                     HWND combo = ::GetDlgItem(hwnd, res::kIdcSoundList);
                     const auto count = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
                     for (LRESULT i = 0; i < count; ++i) {
                         // CB_GETLBTEXT takes no buffer size, so entry must have room for the
                         // longest name; the longest expected ones have 9 characters.
                         char entry[64] = {};
                         ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(entry));
                         list.emplace_back(entry);
                     }
                     DialogControls& controls = dialog.Controls();
                     // Entries count from 0, so 2 selects the third one, "Blowing2" in the list
                     // expected below.
                     controls.SelectListEntry(res::kIdcSoundList, 2);
                     selected = controls.Text(res::kIdcSoundList);

                     controls.LimitText(res::kIdcSoundLimit, 2);
                     controls.LimitText(res::kIdcSoundList, 259);
                     limitEdit = static_cast<int>(
                         ::SendDlgItemMessageA(hwnd, res::kIdcSoundLimit, EM_GETLIMITTEXT, 0, 0));
                     // The limit of a combo box is kept by the edit control inside it, its first
                     // child here, so the question goes to that child and not to the combo box.
                     limitCombo = static_cast<int>(
                         ::SendMessageA(::GetWindow(combo, GW_CHILD), EM_GETLIMITTEXT, 0, 0));

                     controls.SetText(res::kIdcSoundFile, text259);
                     longRead = controls.Text(res::kIdcSoundFile);
                     controls.SetText(res::kIdcSoundFile, text1000);
                     veryLongRead = controls.Text(res::kIdcSoundFile);

                     // From code: no commands, not even the box's change notice.
                     controls.SetChecked(res::kIdcPlaySound, true);
                     controls.SetChecked(res::kIdcWaveFile, true);

                     controls.SetText(res::kIdcSoundLimit, "17");
                     controls.Focus(res::kIdcSoundLimit);
                     focused = ::GetFocus() == ::GetDlgItem(hwnd, res::kIdcSoundLimit);
                     // EM_GETSEL returns the start of the selection in the low word and its end in
                     // the high word. Focus is expected to select the whole text, so "17" should
                     // give 0 and 2.
                     selection = static_cast<DWORD>(
                         ::SendDlgItemMessageA(hwnd, res::kIdcSoundLimit, EM_GETSEL, 0, 0));

                     controls.Enable(res::kIdcBrowse, false);
                     // Asks both the wrapper and the window itself, so a wrapper that merely
                     // remembered the flag would not pass.
                     disabled = !controls.Enabled(res::kIdcBrowse) &&
                                !::IsWindowEnabled(::GetDlgItem(hwnd, res::kIdcBrowse));
                     controls.Enable(res::kIdcBrowse, true);
                     enabledAgain = controls.Enabled(res::kIdcBrowse);
                 },
                 [&](HWND hwnd) {
                     // The user's clicks: the handler sees the state the click gave.
                     ::PostMessageA(::GetDlgItem(hwnd, res::kIdcPlaySound), BM_CLICK, 0, 0);
                 },
                 [&](HWND hwnd) { ::EndDialog(hwnd, IDCANCEL); }});

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(owner, HandleOf(&frame_));
    EXPECT_EQ(list, (std::vector<std::string>{"Alarm", "Blowing", "Blowing2", "JollyGood",
                                              "Squishy", "Stomp", "WooWooWoo"}));
    EXPECT_EQ(selected, "Blowing2");
    EXPECT_EQ(limitEdit, 2);
    EXPECT_EQ(limitCombo, 259);
    EXPECT_EQ(longRead, text259);
    EXPECT_EQ(veryLongRead, text1000);
    EXPECT_EQ(dialog.fileBoxChanges, 0);
    EXPECT_TRUE(focused);
    EXPECT_EQ(LOWORD(selection), 0u);
    EXPECT_EQ(HIWORD(selection), 2u);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(enabledAgain);
    // Two boxes were ticked from code and one was clicked; a single entry proves that SetChecked
    // sends no click. The click then unticked the box, which is why the handler saw it clear.
    ASSERT_EQ(dialog.clicks.size(), 1u);
    EXPECT_EQ(dialog.clicks[0].id, static_cast<UINT>(res::kIdcPlaySound));
    EXPECT_FALSE(dialog.clicks[0].checkedInHandler);  // it was ticked from code before
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(DialogHandleOf(&dialog), nullptr);
}

// Each case is a step that writes an index, looks at two buttons of the group and reads the index
// back. A real click comes after the cases, to compare with the writes from code.
TEST_F(DialogTest, RadioGroupIsWrittenAndReadAsOneIndexWithNoneTicked) {
    ProbeDialog dialog(res::kIddOptions, &frame_);
    struct Case {
        int written;
        bool builtIn, waveFile;
    };
    // The case with -1 follows one that ticks the first button, so it passes only if writing -1
    // really clears that tick.
    const std::vector<Case> cases = {{1, false, true}, {0, true, false}, {-1, false, false}};
    std::vector<Case> seen;
    std::vector<int> readBack;
    std::vector<Script::Step> steps;
    for (const Case& c : cases) {
        // The step runs after this loop has ended, so it carries its own copy of c; the vectors
        // and the dialog outlive the run and are taken by reference.
        steps.push_back([&, c](HWND) {
            dialog.radio = c.written;
            dialog.UpdateData(FALSE);
            DialogControls& controls = dialog.Controls();
            seen.push_back({c.written, controls.Checked(res::kIdcBuiltInSound),
                            controls.Checked(res::kIdcWaveFile)});
            // No case writes 99, so if UpdateData(TRUE) left radio alone, the comparison with the
            // written index would fail.
            dialog.radio = 99;
            dialog.UpdateData(TRUE);
            readBack.push_back(dialog.radio);
        });
    }
    steps.push_back(
        [&](HWND hwnd) { ::PostMessageA(::GetDlgItem(hwnd, res::kIdcWaveFile), BM_CLICK, 0, 0); });
    steps.push_back([&](HWND hwnd) { ::EndDialog(hwnd, IDCANCEL); });
    Script::Run(dialog, steps);

    // Stops the test if the dialog ended before all cases ran, since the loop below indexes seen
    // and readBack by case.
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].written);
        EXPECT_EQ(seen[i].builtIn, cases[i].builtIn);
        EXPECT_EQ(seen[i].waveFile, cases[i].waveFile);
        EXPECT_EQ(readBack[i], cases[i].written);
    }
    // Three indexes were written from code, yet one click is recorded, the posted one. The last
    // case had left the group clear, so the handler finds the button ticked by the click itself.
    ASSERT_EQ(dialog.clicks.size(), 1u);
    EXPECT_TRUE(dialog.clicks[0].checkedInHandler);
}

// Each case takes two steps: the first prepares the controls and posts the arrow key, the second
// looks at the result. They must stay apart, because the posted key is handled only after the
// first step returns to the modal loop.
TEST_F(DialogTest, SpinsStepTheirBuddysNumberAndWrapAtBothEnds) {
    struct Case {
        int spin, buddy, lower, upper;
        const char* start;
        WPARAM key;
        int position;
        const char* shown;
    };
    // With the range 0 to 40, up from 40 wraps to 0 and down from 0 wraps to 40, while 17 simply
    // becomes 18. Going from 999 to 1000 also shows that the number is written without a thousands
    // separator.
    const std::vector<Case> cases = {
        {res::kIdcSoundLimitSpin, res::kIdcSoundLimit, 0, 40, "40", VK_UP, 0, "0"},
        {res::kIdcSoundLimitSpin, res::kIdcSoundLimit, 0, 40, "0", VK_DOWN, 40, "40"},
        {res::kIdcFlashLimitSpin, res::kIdcFlashLimit, 0, 40, "17", VK_UP, 18, "18"},
        {res::kIdcOldDataLimitSpin, res::kIdcOldDataLimit, 1, 10000, "10000", VK_UP, 1, "1"},
        {res::kIdcOldDataLimitSpin, res::kIdcOldDataLimit, 1, 10000, "1", VK_DOWN, 10000, "10000"},
        {res::kIdcOldDataLimitSpin, res::kIdcOldDataLimit, 1, 10000, "999", VK_UP, 1000, "1000"},
    };
    ProbeDialog dialog(res::kIddOptions, &frame_);
    std::vector<int> positions;
    std::vector<std::string> shown;
    std::vector<bool> besideBuddy;
    std::vector<Script::Step> steps;
    for (const Case& c : cases) {
        steps.push_back([&, c](HWND hwnd) {
            DialogControls& controls = dialog.Controls();
            controls.SetSpinRange(c.spin, c.lower, c.upper);
            controls.SetText(c.buddy, c.start);  // typed by hand: the spin has not seen it
            controls.Focus(c.buddy);
            // The key goes to the edit box, not to the spin: the spin is expected to take the
            // arrow keys from its buddy and to start from the number typed there, not from its own
            // last position.
            PostKey(::GetDlgItem(hwnd, c.buddy), c.key);
        });
        steps.push_back([&, c](HWND hwnd) {
            BOOL failed = FALSE;
            // Position and text are read separately, since the spin's own number and what the
            // buddy shows could disagree.
            positions.push_back(static_cast<int>(::SendDlgItemMessageA(
                hwnd, c.spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed))));
            shown.push_back(dialog.Controls().Text(c.buddy));
            RECT spin{}, buddy{};
            ::GetWindowRect(::GetDlgItem(hwnd, c.spin), &spin);
            ::GetWindowRect(::GetDlgItem(hwnd, c.buddy), &buddy);
            // Against the buddy's right edge, over its 2-pixel border as the system draws it.
            besideBuddy.push_back(std::abs(spin.left - buddy.right) <= 2 && spin.top == buddy.top &&
                                  spin.bottom == buddy.bottom);
        });
    }
    steps.push_back([](HWND hwnd) { ::EndDialog(hwnd, IDCANCEL); });
    Script::Run(dialog, steps);

    // A run cut short would leave fewer results than cases, and the loop below indexes all three
    // vectors by case.
    ASSERT_EQ(positions.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].start) + (cases[i].key == VK_UP ? " up" : " down"));
        EXPECT_EQ(positions[i], cases[i].position);
        EXPECT_EQ(shown[i], cases[i].shown);
        EXPECT_TRUE(besideBuddy[i]);
    }
}

// Every case runs a new dialog with one step that acts on it. No step ends the dialog, so it must
// close through the key or the close box; otherwise the ticks run out and the result is kStuck,
// which matches no case.
TEST_F(DialogTest, KeysAndTheCloseBoxEndBothDialogs) {
    struct Case {
        const char* what;
        UINT dialogId;
        std::function<void(HWND, DialogControls&)> act;
        INT_PTR result;
    };
    // The key is copied into the returned function, but its target is looked up when the step
    // runs, after the focus has been set.
    const auto key = [](WPARAM k) {
        return [k](HWND hwnd, DialogControls&) { PostKey(KeyTarget(hwnd), k); };
    };
    // This is the command a click on the close box gives. The dialog is expected to treat it as
    // Cancel, hence IDCANCEL in both cases.
    const auto closeBox = [](HWND hwnd, DialogControls&) {
        ::PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    const std::vector<Case> cases = {
        {"options: Enter in an edit box", res::kIddOptions, key(VK_RETURN), IDOK},
        {"options: Esc", res::kIddOptions, key(VK_ESCAPE), IDCANCEL},
        {"options: close box", res::kIddOptions, closeBox, IDCANCEL},
        {"options: Enter on Cancel presses it", res::kIddOptions,
         [](HWND hwnd, DialogControls& controls) {
             // Enter presses the focused button if there is one and the default button otherwise.
             // With Cancel focused the result is therefore IDCANCEL, where the edit box case gives
             // IDOK.
             controls.Focus(res::kIdButtonCancel);
             PostKey(KeyTarget(hwnd), VK_RETURN);
         },
         IDCANCEL},
        {"about: Enter", res::kIddAboutBox, key(VK_RETURN), IDOK},
        {"about: Esc", res::kIddAboutBox, key(VK_ESCAPE), IDCANCEL},
        {"about: close box", res::kIddAboutBox, closeBox, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeDialog dialog(c.dialogId, &frame_);
        const INT_PTR result = Script::Run(dialog, {[&](HWND hwnd) {
                                               // The sound file box belongs to the options dialog.
                                               // Focus there puts Enter in an edit box, so the
                                               // default button decides the result.
                                               if (c.dialogId == res::kIddOptions) {
                                                   dialog.Controls().Focus(res::kIdcSoundFile);
                                               }
                                               c.act(hwnd, dialog.Controls());
                                           }});
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(::IsWindowEnabled(HandleOf(&frame_)));  // the owner works again
    }
}

// What a timer saw of the message box while it was open, before it pressed OK.
struct BoxLook {
    // Set by the step before it starts the timer; the message box is recognised by having this
    // window as its owner.
    HWND dialog = nullptr;
    // Null until the box is found. Once set, it also tells later ticks that the box has been
    // looked at and answered.
    HWND box = nullptr;
    std::string caption, text;
    std::vector<int> buttons;
    int icons = 0;
};
// A timer callback takes no pointer of ours, so it finds the look here. Null means that no test is
// waiting for a box.
BoxLook* theLook = nullptr;

// Runs on a timer inside the message box's own loop, since the step that opened the box is blocked
// until it closes. It finds the box, notes its caption, texts, buttons and icons, then posts OK,
// which lets that step go on.
void CALLBACK LookAtBoxAndPressOk(HWND, UINT, UINT_PTR, DWORD) {
    if (theLook == nullptr || theLook->box != nullptr) {
        return;
    }
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND candidate, LPARAM) -> BOOL {
            // Ownership and visibility together pick out the box among the thread's windows;
            // returning FALSE ends the search at the first match.
            if (::GetWindow(candidate, GW_OWNER) == theLook->dialog &&
                ::IsWindowVisible(candidate)) {
                theLook->box = candidate;
                return FALSE;
            }
            return TRUE;
        },
        0);
    // The box is not up yet, so the next tick looks again.
    if (theLook->box == nullptr) {
        return;
    }
    char caption[64] = {};
    ::GetWindowTextA(theLook->box, caption, sizeof caption);
    theLook->caption = caption;
    ::EnumChildWindows(
        theLook->box,
        [](HWND child, LPARAM) -> BOOL {
            // A longer class name is cut to 15 characters, which still leaves "Button" and
            // "Static" whole.
            char klass[16] = {};
            ::GetClassNameA(child, klass, sizeof klass);
            const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
            // Hidden controls are passed over, so the look holds what a user would see.
            if (!::IsWindowVisible(child)) {
                return TRUE;
            }
            if (EqualIgnoringAsciiCase(klass, "Button")) {
                theLook->buttons.push_back(::GetDlgCtrlID(child));
            } else if (EqualIgnoringAsciiCase(klass, "Static") &&
                       (style & SS_TYPEMASK) == SS_ICON) {
                // The box keeps an empty icon control when there is no icon.
                if (::SendMessageA(child, STM_GETICON, 0, 0) != 0) {
                    ++theLook->icons;
                }
            } else if (EqualIgnoringAsciiCase(klass, "Static")) {
                char text[128] = {};
                ::GetWindowTextA(child, text, sizeof text);
                theLook->text += text;
            }
            return TRUE;
        },
        0);
    ::PostMessageA(theLook->box, WM_COMMAND, IDOK, 0);
}

TEST_F(DialogTest, MessageBoxBelongsToTheDialogWithOnlyOkAndNoIcon) {
    ProbeDialog dialog(res::kIddOptions, &frame_);
    BoxLook look;
    theLook = &look;
    bool returned = false;
    Script::Run(dialog, {[&](HWND hwnd) {
                             look.dialog = hwnd;
                             // The box runs its own loop inside this step.
                             const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, LookAtBoxAndPressOk);
                             dialog.MessageBox("Please enter a number between 1 and 10000.",
                                               "Zephra");
                             ::KillTimer(nullptr, timer);
                             // Reached only after MessageBox has returned, so it shows that the
                             // posted OK closed the box.
                             returned = true;
                         },
                         [](HWND hwnd) { ::EndDialog(hwnd, IDCANCEL); }});
    // look is a local of this test, so the global must not keep pointing to it.
    theLook = nullptr;
    EXPECT_TRUE(returned);
    ASSERT_NE(look.box, nullptr);
    EXPECT_EQ(look.caption, "Zephra");
    EXPECT_EQ(look.text, "Please enter a number between 1 and 10000.");
    EXPECT_EQ(look.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(look.icons, 0);
}

// The open-file dialog as a user would meet it: what a timer saw of it, then a name typed.
struct FileBoxLook {
    HWND dialog = nullptr;
    HWND box = nullptr;
    HWND owner = nullptr;
    // The first entry of the file type list, as the dialog shows it.
    std::string filter;
    const char* typed = nullptr;  // null: Cancel
};
FileBoxLook* theFileLook = nullptr;

// Answers the file dialog from a timer, since its DoModal blocks the step that opened it. It waits
// until the dialog is complete, notes its owner and filter, then types the name and posts OK, or
// posts Cancel when there is no name.
void CALLBACK LookAtFileBoxAndAnswer(HWND, UINT, UINT_PTR, DWORD) {
    FileBoxLook* look = theFileLook;
    if (look == nullptr || look->box != nullptr) {
        return;
    }
    // GetLastActivePopup returns the window itself while it has no popup, hence the comparison
    // with look->dialog. The test for the file type box makes sure that the popup is a file dialog
    // with its controls in place; until then each tick returns and the next one tries again.
    HWND box = ::GetLastActivePopup(look->dialog);
    if (box == nullptr || box == look->dialog || !::IsWindowVisible(box) ||
        ::GetDlgItem(box, cmb1) == nullptr) {
        return;
    }
    // Set before anything is posted, so later ticks return at once and the answer is given a
    // single time.
    look->box = box;
    look->owner = ::GetWindow(box, GW_OWNER);
    char filter[64] = {};
    ::SendDlgItemMessageA(box, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
    look->filter = filter;
    if (look->typed == nullptr) {
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The name box is an edit or a combo box, as the dialog's version has it.
    for (int id : {cmb13, edt1}) {
        ::SetDlgItemTextA(box, id, look->typed);
    }
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(DialogTest, FileDialogOwnedByTheDialogStartsInTheFolderAndAddsTheExtension) {
    char temp[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathA(sizeof temp, temp), 0u);
    // GetTempPathA ends the path with a backslash, so the folder's name can follow directly.
    const std::string folder = std::string(temp).append("zephra-file-dialog");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string wave = folder + "\\gust.wav";
    HANDLE file = ::CreateFileA(wave.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);

    struct Case {
        const char* typed;
        INT_PTR result;
        std::string path;
    };
    // The typed "gust" has neither folder nor extension, so getting the full path of gust.wav back
    // proves that both were added: the folder from lpstrInitialDir, the extension from the ".wav"
    // default. Cancel must leave the path empty.
    const std::vector<Case> cases = {{"gust", IDOK, wave}, {nullptr, IDCANCEL, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "cancel");
        ProbeDialog dialog(res::kIddOptions, &frame_);
        FileBoxLook look;
        look.typed = c.typed;
        theFileLook = &look;
        INT_PTR result = 0;
        std::string path;
        Script::Run(dialog, {[&](HWND hwnd) {
                                 look.dialog = hwnd;
                                 platform::CFileDialog files(TRUE, ".wav", nullptr,
                                                             OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                                             "Wave Files (*.wav)|*.wav||", &dialog);
                                 // The structure keeps the pointer, not a copy, so folder must
                                 // live and stay unchanged until DoModal returns.
                                 files.m_ofn.lpstrInitialDir = folder.c_str();
                                 const UINT_PTR timer =
                                     ::SetTimer(nullptr, 0, 100, LookAtFileBoxAndAnswer);
                                 // Blocks this step until the timer's answer closes the file
                                 // dialog; the script's own ticks find busy_ set meanwhile and do
                                 // nothing.
                                 result = files.DoModal();
                                 ::KillTimer(nullptr, timer);
                                 path = files.GetPathName();
                             },
                             [](HWND hwnd) { ::EndDialog(hwnd, IDCANCEL); }});
        theFileLook = nullptr;
        // Tells a file dialog that was never recognised from one that gave a wrong answer; the
        // checks after it need a box that was seen.
        ASSERT_NE(look.box, nullptr);
        EXPECT_EQ(look.owner, look.dialog);
        EXPECT_EQ(look.filter, "Wave Files (*.wav)");
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(path, c.path);
    }
    ::DeleteFileA(wave.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

// The dialog has a message loop of its own, and this checks that the loop also dispatches what
// belongs to the frame: a timer started before the dialog opened and a message posted while it is
// open.
TEST_F(DialogTest, FrameTimersAndPostedMessagesGoOnWhileTheDialogIsOpen) {
    ProbeDialog dialog(res::kIddAboutBox, &frame_);
    frame_.SetTimer(7, 50);
    bool ticked = false, posted = false;
    const auto postToFrame = [&](HWND) { frame_.PostMessage(WM_USER, 517); };
    // Ends only once both have come through the dialog's loop.
    const auto awaitBoth = [&](HWND hwnd) {
        // Both flags are read anew on every try. Until both are true the step asks to run again on
        // the next tick, and the script's tick limit ends the wait if one never comes.
        ticked = frame_.Saw(WM_TIMER, 7);
        posted = frame_.Saw(WM_USER, 517);
        if (ticked && posted) {
            ::EndDialog(hwnd, IDOK);
        } else {
            Script::Again();
        }
    };
    const INT_PTR result = Script::Run(dialog, {postToFrame, awaitBoth});
    frame_.KillTimer(7);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(posted);
}

TEST_F(DialogTest, DialogIsCentredOnTheTaskbarsWorkArea) {
    // The taskbar takes its part of the screen out of the work area, so the dialog is opened only
    // once the taskbar's window exists.
    ASSERT_TRUE(PumpUntil([] { return ::FindWindowA("Shell_TrayWnd", nullptr) != nullptr; },
                          std::chrono::seconds(60)));
    ProbeDialog dialog(res::kIddOptions, &frame_);
    RECT window{};
    Script::Run(dialog, {[&](HWND hwnd) {
                    ::GetWindowRect(hwnd, &window);
                    ::EndDialog(hwnd, IDCANCEL);
                }});
    HMONITOR monitor =
        ::MonitorFromWindow(::FindWindowA("Shell_TrayWnd", nullptr), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    // GetMonitorInfoA needs the structure's size filled in beforehand and fails without it.
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetMonitorInfoA(monitor, &info));
    const RECT& area = info.rcWork;
    // The margins on both sides may differ by one pixel when the free space is odd: a window 401
    // wide in an area 1024 wide leaves 623, split into 311 and 312.
    EXPECT_LE(std::abs((window.left - area.left) - (area.right - window.right)), 1);
    EXPECT_LE(std::abs((window.top - area.top) - (area.bottom - window.bottom)), 1);
}

}  // namespace
}  // namespace zephra::test
