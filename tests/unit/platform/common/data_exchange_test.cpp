// The data exchange between controls and members, over the options dialog's template.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_double.h"
#include "platform/dialog.h"
#include "platform_double.h"
#include "resources/resource_ids.h"

namespace zephra {
namespace {

using platform::CDataExchange;
using test::DialogDriver;
using Strings = std::vector<std::string>;

// One member of each kind, in the options dialog's order, so that a failing number box can be
// seen to stop the reading of the members after it.
class ExchangeDialog : public platform::CDialog {
  public:
    ExchangeDialog() : CDialog(res::kIddOptions) {}

    int check = 0;
    int number = 0;
    std::string text;
    int laterNumber = 0;
    int radio = -1;
    std::string combo;

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        platform::DDX_Check(pDX, res::kIdcFlashSpeed, check);
        platform::DDX_Text(pDX, res::kIdcFlashLimit, number);
        platform::DDX_Text(pDX, res::kIdcSoundFile, text);
        platform::DDX_Text(pDX, res::kIdcSoundLimit, laterNumber);
        platform::DDX_Radio(pDX, res::kIdcBuiltInSound, radio);
        platform::DDX_CBString(pDX, res::kIdcSoundList, combo);
    }
};

// Runs the dialog with the script, then ends it.
void RunDialog(ExchangeDialog& dialog, std::function<void(DialogDriver&)> script) {
    test::ScriptNextDialog(std::move(script));
    dialog.DoModal();
}

class DataExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ResetPlatformDouble(); }
};

TEST_F(DataExchangeTest, TheComboBoxListIsTheTemplatesEntriesInSortedOrder) {
    ExchangeDialog dialog;
    RunDialog(dialog, [](DialogDriver& d) {
        EXPECT_EQ(d.List(res::kIdcSoundList), (Strings{"Alarm", "Blowing", "Blowing2", "JollyGood",
                                                       "Squishy", "Stomp", "WooWooWoo"}));
    });
}

TEST_F(DataExchangeTest, WritingShowsEveryMemberAndReadingTakesEveryControlBack) {
    ExchangeDialog dialog;
    RunDialog(dialog, [&](DialogDriver& d) {
        dialog.check = 1;
        dialog.number = 40;
        dialog.text = "/home/sailor/gust.wav";
        dialog.laterNumber = -5;
        dialog.radio = 1;
        dialog.combo = "blow";  // the first entry that begins with it, ignoring case
        ASSERT_TRUE(dialog.UpdateData(FALSE));
        EXPECT_TRUE(d.Checked(res::kIdcFlashSpeed));
        EXPECT_EQ(d.Text(res::kIdcFlashLimit), "40");
        EXPECT_EQ(d.Text(res::kIdcSoundFile), "/home/sailor/gust.wav");
        EXPECT_EQ(d.Text(res::kIdcSoundLimit), "-5");
        EXPECT_FALSE(d.Checked(res::kIdcBuiltInSound));
        EXPECT_TRUE(d.Checked(res::kIdcWaveFile));
        EXPECT_EQ(d.Text(res::kIdcSoundList), "Blowing");

        d.Click(res::kIdcFlashSpeed);
        d.Type(res::kIdcFlashLimit, " 7 ");
        d.Type(res::kIdcSoundFile, "  spaces kept  ");
        d.Type(res::kIdcSoundLimit, "+12");
        d.Click(res::kIdcBuiltInSound);
        d.Type(res::kIdcSoundList, "Gale");  // typed, not in the list
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(dialog.check, 0);
        EXPECT_EQ(dialog.number, 7);
        EXPECT_EQ(dialog.text, "  spaces kept  ");
        EXPECT_EQ(dialog.laterNumber, 12);
        EXPECT_EQ(dialog.radio, 0);
        EXPECT_EQ(dialog.combo, "Gale");

        // No entry begins with it: the text itself goes into the field.
        dialog.combo = "Gale";
        dialog.radio = -1;
        dialog.check = 7;  // any non-zero value ticks the box
        ASSERT_TRUE(dialog.UpdateData(FALSE));
        EXPECT_EQ(d.Text(res::kIdcSoundList), "Gale");
        EXPECT_FALSE(d.Checked(res::kIdcBuiltInSound));
        EXPECT_FALSE(d.Checked(res::kIdcWaveFile));
        EXPECT_TRUE(d.Checked(res::kIdcFlashSpeed));
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(dialog.radio, -1);
        EXPECT_EQ(dialog.check, 1);
    });
    EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(DataExchangeTest, ABoxWithoutAWholeNumberStopsTheReadingThere) {
    struct Case {
        const char* typed;
        bool whole;
        int read;
    };
    const Case cases[] = {
        {"17", true, 17},          {" 20", true, 20},
        {"-5", true, -5},          {"", false, 0},
        {"abc", false, 0},         {"15 min", false, 0},
        {"1.5", false, 0},         {"- 3", false, 0},
        {"99999999999", false, 0}, {"2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        test::ResetPlatformDouble();
        ExchangeDialog dialog;
        dialog.number = 3;
        dialog.text = "before";
        RunDialog(dialog, [&](DialogDriver& d) {
            d.Type(res::kIdcFlashLimit, c.typed);
            d.Type(res::kIdcSoundFile, "after");
            d.Focus(res::kIdcSoundList);
            EXPECT_EQ(dialog.UpdateData(TRUE), c.whole ? TRUE : FALSE) << c.typed;
            if (c.whole) {
                EXPECT_EQ(dialog.number, c.read) << c.typed;
                EXPECT_EQ(dialog.text, "after");
                EXPECT_TRUE(test::MessageBoxes().empty());
            } else {
                EXPECT_EQ(dialog.number, 3) << c.typed;
                EXPECT_EQ(dialog.text, "before") << c.typed;  // the members after it keep theirs
                EXPECT_EQ(d.FocusedControl(), res::kIdcFlashLimit) << c.typed;
                EXPECT_EQ(test::MessageBoxes(), Strings{"Zephra: Please enter an integer."});
            }
        });
    }
}

TEST_F(DataExchangeTest, OkEndsOnlyAfterASuccessfulReadingAndCancelReadsNothing) {
    ExchangeDialog dialog;
    RunDialog(dialog, [&](DialogDriver& d) {
        d.Type(res::kIdcFlashLimit, "x");
        d.PressEnter();
        EXPECT_FALSE(d.Result());
        d.Type(res::kIdcFlashLimit, "9");
        d.PressEnter();
        EXPECT_EQ(d.Result(), IDOK);
    });
    EXPECT_EQ(dialog.number, 9);

    ExchangeDialog cancelled;
    RunDialog(cancelled, [&](DialogDriver& d) {
        d.Type(res::kIdcFlashLimit, "x");
        d.Type(res::kIdcSoundFile, "typed");
        d.PressEscape();
        EXPECT_EQ(d.Result(), IDCANCEL);
    });
    EXPECT_EQ(cancelled.text, "");
    EXPECT_EQ(test::MessageBoxes(), Strings{"Zephra: Please enter an integer."});
}

TEST_F(DataExchangeTest, ControlMessagesReachTheControls) {
    ExchangeDialog dialog;
    RunDialog(dialog, [&](DialogDriver& d) {
        dialog.SendDlgItemMessage(res::kIdcOldDataLimitSpin, UDM_SETRANGE, 0, MAKELPARAM(10000, 1));
        EXPECT_EQ(d.SpinRange(res::kIdcOldDataLimitSpin), std::make_pair(1, 10000));
        dialog.SendDlgItemMessage(res::kIdcSoundLimit, EM_LIMITTEXT, 2, 0);
        d.Type(res::kIdcSoundLimit, "123");
        EXPECT_EQ(d.Text(res::kIdcSoundLimit), "12");
        d.Click(res::kIdcPlaySound);
        EXPECT_EQ(dialog.SendDlgItemMessage(res::kIdcPlaySound, BM_GETCHECK, 0, 0),
                  static_cast<LRESULT>(BST_CHECKED));
        ASSERT_NE(dialog.GetDlgItem(res::kIdcBrowse), nullptr);
        EXPECT_EQ(dialog.GetDlgItem(12345), nullptr);
        dialog.GetDlgItem(res::kIdcBrowse)->EnableWindow(FALSE);
        EXPECT_FALSE(d.Enabled(res::kIdcBrowse));
    });
    EXPECT_EQ(dialog.GetDlgItem(res::kIdcBrowse), nullptr);  // not running any more
}

}  // namespace
}  // namespace zephra
