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

}  // namespace
}  // namespace zephra::platform
