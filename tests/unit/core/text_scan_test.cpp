#include "core/text_scan.h"

#include <gtest/gtest.h>

namespace zephra {
namespace {

TEST(AtoiValue, ReadsAsAtoiDoesWithoutOverflowing) {
    EXPECT_EQ(AtoiValue(" 20"), 20);
    EXPECT_EQ(AtoiValue("15 min"), 15);
    EXPECT_EQ(AtoiValue("-5"), -5);
    EXPECT_EQ(AtoiValue("+7x"), 7);
    EXPECT_EQ(AtoiValue("abc"), 0);
    EXPECT_EQ(AtoiValue(""), 0);
    EXPECT_GT(AtoiValue("99999999999999999999"), 10000);
}

TEST(EqualIgnoringAsciiCase, FoldsTheLettersAToZOnly) {
    EXPECT_TRUE(EqualIgnoringAsciiCase("Content-Length", "content-LENGTH"));
    EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
    EXPECT_FALSE(EqualIgnoringAsciiCase("Gust", "Gusts"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xC4", "\xE4"));  // Latin-1's A and a with diaeresis
    static_assert(EqualIgnoringAsciiCase("ALARM", "Alarm"));
}

TEST(TrimBlanks, TakesTheBlanksOfTheCallersRule) {
    EXPECT_EQ(TrimBlanks(" \t\r\n\v\fwind \r\n"), "wind");
    EXPECT_EQ(TrimBlanks(" \t5\r\t ", IsSpaceOrTab), "5\r");
    EXPECT_EQ(TrimBlanks("\v5\f", IsSpaceOrTab), "\v5\f");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks("a b"), "a b");
    EXPECT_EQ(TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space in Latin-1, not a blank
}

}  // namespace
}  // namespace zephra
