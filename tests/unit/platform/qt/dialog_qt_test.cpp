/*
 * Drives dialogs from inside their own modal loops with simulated keys and clicks, then checks the
 * result code and the values read back. A zero timer queues a script before DoModal blocks; the
 * script finds the dialog as the active modal widget, and its controls by id, and has to close it
 * or DoModal does not return. What the data exchange wrote into the members is checked after that.
 * The program has its own main because the Qt platform and the runtime folder must be set before
 * the QApplication is made.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "resources/resource_ids.h"

namespace zephra::platform {
namespace {

using namespace zephra::res;

// A dialog over the options template with a little data exchange, recording its commands.
class OptionsUnderTest : public CDialog {
  public:
    OptionsUnderTest() : CDialog(kIddOptions) {}

    // These are the values shown at the start. After OK they hold what was read back from the
    // controls; after a cancel they keep what they had.
    int play = 1;
    int soundLimit = 17;
    int type = 0;
    // Lower case on purpose for the lookup: the list's entry is "Alarm", which is selected all the
    // same and comes back in the list's spelling.
    std::string sound = "alarm";
    std::string path = "/tmp/x.wav";
    int minutes = 20;
    std::vector<std::pair<int, bool>> clicks;  // id, the box's state seen in the handler

    BOOL OnInitDialog() override {
        // The low word is the upper end and the high word the lower one, so MAKELPARAM(40, 0)
        // means 0 to 40 and MAKELPARAM(10000, 1) means 1 to 10000. The wrapping steps in the first
        // test depend on these ends.
        SendDlgItemMessage(kIdcSoundLimitSpin, UDM_SETRANGE, 0, MAKELPARAM(40, 0));
        SendDlgItemMessage(kIdcOldDataLimitSpin, UDM_SETRANGE, 0, MAKELPARAM(10000, 1));
        SendDlgItemMessage(kIdcSoundLimit, EM_LIMITTEXT, 2);
        return CDialog::OnInitDialog();
    }

  protected:
    // One function serves both directions, with pDX saying whether the controls are being filled
    // or read. A control added here is therefore both shown and read back.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Check(pDX, kIdcPlaySound, play);
        DDX_Text(pDX, kIdcSoundLimit, soundLimit);
        // The number is the ticked button's place in its group, counted from the id given: 0 is
        // the built-in sound, 1 the wave file, and -1 means that none is ticked.
        DDX_Radio(pDX, kIdcBuiltInSound, type);
        DDX_CBString(pDX, kIdcSoundList, sound);
        DDX_Text(pDX, kIdcSoundFile, path);
        DDX_Text(pDX, kIdcOldDataLimit, minutes);
    }

    void OnPlaySound() { Clicked(kIdcPlaySound); }
    void OnBuiltIn() { Clicked(kIdcBuiltInSound); }
    void OnListen() { Clicked(kIdcListen); }

    // Asks the control for its state while the handler runs, so a click reported before the box
    // had changed would be recorded with the old state.
    void Clicked(int id) { clicks.emplace_back(id, SendDlgItemMessage(id, BM_GETCHECK) != 0); }

    DECLARE_MESSAGE_MAP()
};

// The wave-file radio has no entry here, so choosing it leaves no trace in clicks.
BEGIN_MESSAGE_MAP(OptionsUnderTest, CDialog)
ON_BN_CLICKED(kIdcPlaySound, OnPlaySound)
ON_BN_CLICKED(kIdcBuiltInSound, OnBuiltIn)
ON_BN_CLICKED(kIdcListen, OnListen)
END_MESSAGE_MAP()

QWidget* Dialog() {
    // Looked up afresh on each call. It is null when nothing modal is open, and while a message
    // box lies over the dialog it is that box.
    return QApplication::activeModalWidget();
}

// Each control's object name is its id in decimal. W must be a class the widget really has, or
// findChild gives null.
template <class W = QWidget>
W* Control(int id) {
    return Dialog()->findChild<W*>(QString::number(id));
}

// Runs the dialog; the script acts on it once its modal loop runs.
INT_PTR RunWith(CDialog& dialog, std::function<void()> script) {
    // The timer can fire only once an event loop runs, and here that is the loop inside DoModal.
    // The script is captured by value, so the timer holds its own copy.
    QTimer::singleShot(0, [script] {
        if (Dialog() == nullptr) {
            ADD_FAILURE() << "no dialog is open";
            return;
        }
        // Focus and mnemonics belong to the active window.
        Dialog()->activateWindow();
        // EXPECT and not ASSERT, so that the script still runs and closes the dialog; returning
        // here would leave the modal loop running.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog()));
        script();
    });
    return dialog.DoModal();
}

TEST(DialogQt, OptionsShowTheMembersAndReadThemBackOnEnter) {
    OptionsUnderTest dialog;
    const INT_PTR result = RunWith(dialog, [&] {
        EXPECT_TRUE(Control<QAbstractButton>(kIdcPlaySound)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(kIdcSoundLimit)->text(), "17");
        EXPECT_TRUE(Control<QAbstractButton>(kIdcBuiltInSound)->isChecked());
        EXPECT_FALSE(Control<QAbstractButton>(kIdcWaveFile)->isChecked());
        auto* combo = Control<QComboBox>(kIdcSoundList);
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries << combo->itemText(i);
        }
        EXPECT_EQ(entries.join(","), "Alarm,Blowing,Blowing2,JollyGood,Squishy,Stomp,WooWooWoo");
        EXPECT_EQ(combo->currentText(), "Alarm");
        EXPECT_EQ(combo->completer(), nullptr);
        // Filling the controls changes their state just as a user would, yet it must not reach the
        // click handlers.
        EXPECT_TRUE(dialog.clicks.empty()) << "writing the members clicked something";
        EXPECT_EQ(QApplication::focusWidget(), Control(kIdcPlaySound));

        // The spin sits against its buddy, which gave up the spin's width.
        EXPECT_EQ(Control(kIdcSoundLimit)->geometry().right() + 1,
                  Control(kIdcSoundLimitSpin)->geometry().left());
        EXPECT_EQ(Control(kIdcSoundLimit)->geometry().top(),
                  Control(kIdcSoundLimitSpin)->geometry().top());

        // Stepping past either end wraps, from the number typed into the buddy.
        auto* limit = Control<QLineEdit>(kIdcSoundLimit);
        // The limit runs from 0 to 40, so Up from 40 gives 0 and Down from there gives 40 again.
        limit->setText("40");
        QTest::keyClick(limit, Qt::Key_Up);
        EXPECT_EQ(limit->text(), "0");
        QTest::keyClick(limit, Qt::Key_Down);
        EXPECT_EQ(limit->text(), "40");
        auto* minutes = Control<QLineEdit>(kIdcOldDataLimit);
        // This range starts at 1, so Up from 10000 gives 1, the first Down gives 10000 and the
        // second 9999. That last value stays in the field and is what minutes holds at the end.
        minutes->setText("10000");
        QTest::keyClick(minutes, Qt::Key_Up);
        EXPECT_EQ(minutes->text(), "1");
        QTest::keyClick(minutes, Qt::Key_Down);
        QTest::keyClick(minutes, Qt::Key_Down);
        EXPECT_EQ(minutes->text(), "9999");
        limit->setText("12");
        // Two pixels from the top lies on the upper arrow, so one click takes 12 to 13.
        QTest::mouseClick(Control(kIdcSoundLimitSpin), Qt::LeftButton, {}, QPoint(3, 2));
        EXPECT_EQ(limit->text(), "13");
        // Held down, the lower arrow keeps stepping until it is let go.
        QWidget* spin = Control(kIdcSoundLimitSpin);
        // A single step would leave 39, so 38 or less after the hold proves at least one repeat.
        // Starting at the top of the range leaves room to count down before it wraps.
        limit->setText("40");
        QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(3, spin->height() - 2));
        QTest::qWait(1200);
        QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(3, spin->height() - 2));
        const int held = limit->text().toInt();
        EXPECT_LE(held, 38) << "one step, no repeat";
        // Time enough for a repeat timer that had not been stopped to show itself as a changed
        // number.
        QTest::qWait(300);
        EXPECT_EQ(limit->text().toInt(), held) << "still stepping after the release";
        limit->setText("13");

        // The mnemonic clicks the box, and its handler sees the new state.
        QTest::keyClick(Dialog(), Qt::Key_P, Qt::AltModifier);
        // Qt answers a mnemonic with an animated click, which presses the button at once and
        // releases it a little later from a timer. The wait lets that click finish before the next
        // key arrives.
        QTest::qWait(300);
        QTest::keyClick(Dialog(), Qt::Key_W, Qt::AltModifier);
        QTest::qWait(300);
        QTest::keyClick(Control(kIdcOldDataLimit), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    // One entry proves two things: the play box was already unticked when its handler ran, and the
    // built-in radio, which lost its tick to the wave-file one, did not report a click.
    EXPECT_EQ(dialog.clicks, (std::vector<std::pair<int, bool>>{{kIdcPlaySound, false}}));
    EXPECT_EQ(dialog.play, 0);
    EXPECT_EQ(dialog.soundLimit, 13);
    EXPECT_EQ(dialog.type, 1);
    EXPECT_EQ(dialog.minutes, 9999);
    EXPECT_EQ(dialog.sound, "Alarm");
}

TEST(DialogQt, NoRadioTickedWritesAndReadsAsNone) {
    OptionsUnderTest dialog;
    dialog.type = -1;
    const INT_PTR result = RunWith(dialog, [&] {
        EXPECT_FALSE(Control<QAbstractButton>(kIdcBuiltInSound)->isChecked());
        EXPECT_FALSE(Control<QAbstractButton>(kIdcWaveFile)->isChecked());
        QTest::keyClick(Dialog(), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.type, -1);
}

TEST(DialogQt, ABadNumberKeepsTheDialogOpenWithItsMessage) {
    OptionsUnderTest dialog;
    QString shown;
    const INT_PTR result = RunWith(dialog, [&] {
        Control<QLineEdit>(kIdcSoundLimit)->setText("x");
        // Queued before the Return key is sent, because that key press does not come back until
        // the message box is closed. The timer fires in the box's own loop and accepts it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            box->accept();
        });
        QTest::keyClick(Dialog(), Qt::Key_Return);
        EXPECT_TRUE(Dialog()->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog()));
        // After the message the focus returns to the field at fault with its text selected, so
        // typing replaces it.
        EXPECT_EQ(QApplication::focusWidget(), Control(kIdcSoundLimit));
        EXPECT_EQ(Control<QLineEdit>(kIdcSoundLimit)->selectedText(), "x");
        QTest::keyClick(Dialog(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, kNotAWholeNumber);
    // The text could not be read as a number, so the member keeps its starting value.
    EXPECT_EQ(dialog.soundLimit, 17);
}

TEST(DialogQt, EnterEscapeTheCloseBoxAndAFocusedButton) {
    struct Case {
        const char* what;
        int templateId;
        std::function<void()> act;
        INT_PTR want;
    };
    // The keypad's Enter has a key code of its own in Qt, apart from Return, and so gets its own
    // case. Closing the window counts as Cancel.
    const std::vector<Case> cases = {
        {"Enter in the about box", kIddAboutBox,
         [] { QTest::keyClick(Dialog(), Qt::Key_Enter, Qt::KeypadModifier); }, IDOK},
        {"Esc in the about box", kIddAboutBox, [] { QTest::keyClick(Dialog(), Qt::Key_Escape); },
         IDCANCEL},
        {"the about box's close box", kIddAboutBox, [] { Dialog()->close(); }, IDCANCEL},
        {"Enter on the focused Cancel button", kIddOptions,
         [] {
             // Return would otherwise mean OK; a push button that has the focus takes it first, so
             // the result is that of Cancel.
             Control(kIdButtonCancel)->setFocus();
             QTest::keyClick(Control(kIdButtonCancel), Qt::Key_Return);
         },
         IDCANCEL},
        {"Esc in the options", kIddOptions,
         [] { QTest::keyClick(Control(kIdcSoundList), Qt::Key_Escape); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        CDialog dialog(static_cast<UINT>(c.templateId));
        EXPECT_EQ(RunWith(dialog, c.act), c.want) << c.what;
    }
}

TEST(DialogQt, BoxesAreNamedAfterTheirCaptionsAndTabFollowsTheTemplate) {
    OptionsUnderTest dialog;
    RunWith(dialog, [&] {
        const std::vector<std::pair<int, QString>> names = {
            {kIdcSoundLimit, "Play the following sound when the wind is above"},
            {kIdcOldDataLimit, "Display '?' when data is more than"},
            {kIdcSoundFile, "Play this wave file:"},
            {kIdcSoundList, "Play this sound:"},
            {kIdcFlashLimitSpin, "Flash the wind speed when the wind is above"},
        };
        for (const auto& [id, name] : names) {
            EXPECT_EQ(Control(id)->accessibleName(), name) << id;
        }
        // Tab stops in template order; the wave-file radio and Browse have none.
        std::vector<int> order;
        // The walk begins at the play box, which has the focus when the dialog opens, and goes on
        // until the focus is back there. The limit of 20 stops it if the focus never returns.
        QWidget* start = QApplication::focusWidget();
        QWidget* at = start;
        do {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            QWidget* control = at;
            // The focus may sit on an inner widget of a control, whose name is not a number and
            // reads as 0. Climbing the parents finds the control that carries the id.
            while (control != nullptr && control->objectName().toInt() == 0) {
                control = control->parentWidget();
            }
            order.push_back(control != nullptr ? control->objectName().toInt() : 0);
        } while (at != start && order.size() < 20);
        // The starting control is recorded last, on coming round, so the play box ends the list.
        EXPECT_EQ(order, (std::vector<int>{kIdcSoundLimit, kIdcBuiltInSound, kIdcSoundList,
                                           kIdcSoundFile, kIdcListen, kIdcFlashSpeed,
                                           kIdcFlashLimit, kIdcCheckOldData, kIdcOldDataLimit,
                                           kIdButtonOk, kIdButtonCancel, kIdcPlaySound}));
        // The frames lie under the controls and let their clicks through.
        const auto frames = Dialog()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
        int found = 0;
        for (QFrame* frame : frames) {
            // QLabel is a QFrame as well, so the shape is what tells the drawn frames from the
            // texts.
            if (frame->frameShape() == QFrame::Box) {
                ++found;
                EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
                // childAt passes over widgets that are transparent for the mouse. The point, 4
                // right and 30 down from the corner, is inside the frame but on no control, so
                // null is the right answer.
                EXPECT_EQ(Dialog()->childAt(frame->geometry().topLeft() + QPoint(4, 30)), nullptr);
            }
        }
        EXPECT_EQ(found, 2);
        QTest::keyClick(Dialog(), Qt::Key_Escape);
    });
}

TEST(DialogQt, TheAboutBoxShowsItsIconAndTexts) {
    CDialog dialog(kIddAboutBox);
    RunWith(dialog, [] {
        bool icon = false;
        QStringList texts;
        for (QLabel* label : Dialog()->findChildren<QLabel*>()) {
            // One label with a picture is enough, whichever place it has among the children.
            icon = icon || !label->pixmap().isNull();
            texts << label->text();
        }
        EXPECT_TRUE(icon);
        EXPECT_TRUE(texts.contains("Zephra Version 2.3"));
        EXPECT_EQ(Dialog()->windowTitle(), "About Zephra");
        QTest::keyClick(Dialog(), Qt::Key_Escape);
    });
}

TEST(DialogQt, TheFileDialogStartsInItsFolderAndRefusesPathsTheSettingsCannotHold) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Nested folders make a path longer than 259 bytes.
    QString deep = root.path();
    // Each round adds 41 characters: a root of 20 grows to 61, 102 and so on to 266, and stops at
    // 307. No single folder name comes near the file system's own limit for a name.
    while (deep.size() < 270) {
        deep += "/" + QString(40, QChar('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    for (const QString& folder : {root.path(), deep}) {
        QFile file(folder + "/gust.wav");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString initial;
        QString startsIn;
        INT_PTR want;
        std::string path;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a short path, typed without its extension",
         root.path(),
         root.path(),
         IDOK,
         (root.path() + "/gust.wav").toStdString(),
         {}},
        {"a missing folder starts at home",
         root.path() + "/gone",
         QDir::homePath(),
         IDCANCEL,
         "",
         {}},
        {"a path too long to store", deep, deep, IDCANCEL, "",
         "The path of this file is too long; please choose a file whose path has at most 259 "
         "characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileDialog dialog(TRUE, "wav", nullptr, OFN_HIDEREADONLY, "Wave Files (*.wav)|*.wav||");
        // m_ofn gets a bare pointer into this array, so the array has to live until DoModal has
        // returned.
        const QByteArray initial = QFile::encodeName(c.initial);
        dialog.m_ofn.lpstrInitialDir = initial.constData();
        QString message;
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            // Compared as canonical paths, since the temporary or home folder may be reached
            // through a symbolic link.
            EXPECT_EQ(QDir(files->directory()).canonicalPath(), QDir(c.startsIn).canonicalPath());
            EXPECT_EQ(files->nameFilters(), QStringList{"Wave Files (*.wav)"});
            EXPECT_EQ(files->defaultSuffix(), "wav");
            // This case is about the starting folder alone, so it is cancelled without choosing a
            // file.
            if (c.startsIn == QDir::homePath()) {
                files->reject();
                return;
            }
            // Queued before accept, which blocks if a message box opens. For the short path no box
            // appears, the cast gives null and message stays empty.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    message = box->text();
                    box->accept();
                }
            });
            files->selectFile("gust");
            // accept is protected in QFileDialog, so it is called by its name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");  // as the Open button does
        });
        EXPECT_EQ(dialog.DoModal(), c.want);
        EXPECT_EQ(dialog.GetPathName(), c.path);
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
}  // namespace zephra::platform

int main(int argc, char** argv) {
    // Lets the tests run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of our own, or Qt falls back to a shared one in /tmp.
    char runtime[] = "/tmp/zephra-dialog-qt-XXXXXX";
    if (mkdtemp(runtime) != nullptr) {
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // rmdir removes an empty folder only; anything left inside keeps it in place.
    rmdir(runtime);
    return result;
}
