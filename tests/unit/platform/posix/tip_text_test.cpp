#include "platform/posix/tip_text.h"

#include <gtest/gtest.h>

namespace zephra::platform {
namespace {

TEST(TipTextTest, UtfEightStaysUtfEightAndAnythingElseReadsAsWindows1252) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view shown;  // UTF-8
    };
    for (const Case& c : {
             Case{"ascii", "12 from NE", "12 from NE"},
             Case{"utf-8",
                  "S\xC3\xBC"
                  "d",
                  "S\xC3\xBC"
                  "d"},
             Case{"utf-8, three bytes", "5 \xE2\x82\xAC", "5 \xE2\x82\xAC"},
             Case{"latin-1 letter",
                  "S\xFC"
                  "d",
                  "S\xC3\xBC"
                  "d"},
             Case{"latin-1 letter like a lead byte",
                  "N\xC4"
                  "r",
                  "N\xC3\x84r"},
             Case{"windows-1252 quote and euro", "\x92\x80", "\xE2\x80\x99\xE2\x82\xAC"},
             Case{"undefined in windows-1252", "a\x81", "a\xEF\xBF\xBD"},
             Case{"lone continuation byte", "x\xB6", "x\xC2\xB6"},
             Case{"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
             Case{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
             Case{"cut at the end",
                  "S\xC3\xBC"
                  "d\xC3",
                  "S\xC3\xBC"
                  "d"},
             Case{"cut inside", "\xC3\xBC\xE2\x82 NE", "\xC3\xBC NE"},
         }) {
        EXPECT_EQ(TipTextAsUtf8(c.bytes), c.shown) << c.name;
    }
}

TEST(TipTextTest, ControlsAndBidiControlsAreNotShown) {
    struct Case {
        const char* name;
        std::string_view text;  // UTF-8
        std::string_view shown;
    };
    for (const Case& c : {
             Case{"markup stays as characters", "<h1>BIG</h1> &amp;", "<h1>BIG</h1> &amp;"},
             Case{"escape sequence", "\x1B[31mred", "[31mred"},
             Case{"tab, line feed, NUL and DEL",
                  std::string_view("a\tb\nc\0d\x7F"
                                   "e",
                                   10),
                  "abcde"},
             Case{"C1 controls",
                  "a\xC2\x85"
                  "b\xC2\x9B"
                  "c\xC2\x80",
                  "abc"},
             Case{"no-break space and the letters beyond C1", "\xC2\xA0\xC3\xBC",
                  "\xC2\xA0\xC3\xBC"},
             Case{"right-to-left override",
                  "NE\xE2\x80\xAE"
                  "cba",
                  "NEcba"},
             Case{"embeddings and overrides",
                  "\xE2\x80\xAA"
                  "1\xE2\x80\xAB"
                  "2\xE2\x80\xAC"
                  "3\xE2\x80\xAD"
                  "4",
                  "1234"},
             Case{"isolates",
                  "\xE2\x81\xA6"
                  "1\xE2\x81\xA7"
                  "2\xE2\x81\xA8"
                  "3\xE2\x81\xA9"
                  "4",
                  "1234"},
             Case{"their neighbours stay",
                  "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x82\xAC",
                  "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x82\xAC"},
         }) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace zephra::platform
