/*
 * Checks how a wind reading becomes an icon number and a line of status text. Both parts are
 * driven by tables whose rows hold the input beside the exact result. A status row is written as a
 * flat Reading, which StateOf turns into the WindState that BuildStatusText takes.
 */
#include "core/status_display.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace zephra {
namespace {

// The rows sit at the ends of the runs: 0 to 18 map to 109 + speed (18 gives 127), 19 and 20 to
// 110 + speed, and 21 to 41 to 112 + speed (41 gives 153). A speed outside 0 to 41 gives 132.
TEST(IconForSpeed, MapsEachRunAndEverythingElseToTheQuestionMark) {
    const struct {
        std::int32_t speed;
        int icon;
    } cases[] = {
        {0, 109},  {18, 127}, {19, 129}, {20, 130}, {21, 133},        {40, 152},
        {41, 153}, {42, 132}, {-1, 132}, {-2, 132}, {INT32_MIN, 132}, {INT32_MAX, 132},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IconForSpeed(c.speed), c.icon) << "speed " << c.speed;
    }
}

// The rows fill this by position, and the four texts share one type, so swapping two of them here
// would still compile and silently change what the rows mean.
struct Reading {
    std::int32_t speed;
    std::int32_t gust;
    std::int32_t peakGust;
    std::int32_t lastSpeed;
    const char* direction;
    const char* peakGustTime;
    const char* date;
    const char* time;
};

WindState StateOf(const Reading& r) {
    WindState state;
    state.speed = r.speed;
    state.gust = r.gust;
    state.peakGust = r.peakGust;
    state.lastSpeed = r.lastSpeed;
    StoreReadingText(state.direction, r.direction);
    StoreReadingText(state.peakGustTime, r.peakGustTime);
    StoreReadingText(state.date, r.date);
    StoreReadingText(state.time, r.time);
    return state;
}

// Speed picks the form: above 0 the wind, 0 "Calm", -1 the last reading, below -1 nothing. At -1,
// a lastSpeed of -1 means there is none yet, while -7 is still printed. The peak gust is added
// only when it is above 0.
TEST(BuildStatusText, FirstMatchingRowDecides) {
    const struct {
        Reading reading;
        const char* text;
    } cases[] = {
        {{12, 15, 22, -1, "NNE", "13:05", "10/23/05", "14:35"},
         "NNE at 12, Gust 15, Peak Gust: 22 at 13:05"},
        {{12, 15, 0, -1, "NNE", "13:05", "", ""}, "NNE at 12, Gust 15"},
        {{7, -1, -1, -1, "W", "", "", ""}, "W at 7, Gust -1"},
        {{1, 0, 0, 5, "", "", "", ""}, " at 1, Gust 0"},
        {{0, 9, 0, -1, "NNE", "13:05", "", ""}, "Calm"},
        {{0, 9, 12, -1, "NNE", "13:05", "", ""}, "Calm, Peak Gust: 12 at 13:05"},
        {{0, 9, -1, -1, "NNE", "13:05", "", ""}, "Calm"},
        {{-1, 9, 12, -1, "NNE", "13:05", "10/23/05", "14:35"}, "Obtaining data..."},
        {{-1, 9, 12, 0, "NNE", "13:05", "10/23/05", "14:35"},
         "Last reading on 10/23/05 at 14:35: NNE at 0"},
        {{-1, 9, 12, -7, "S", "", "1/2/05", "3:04"}, "Last reading on 1/2/05 at 3:04: S at -7"},
        {{-2, 9, 12, 5, "NNE", "13:05", "10/23/05", "14:35"}, ""},
        {{INT32_MIN, 0, 0, 0, "", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildStatusText(StateOf(c.reading)), c.text);
    }
}

TEST(BuildStatusText, CutsAfterThe63rdCharacter) {
    // The longest text a reading field holds. In the first row 53 characters come before the
    // peak-gust time, so only its first ten letters fit.
    const std::string nineteen = "ABCDEFGHIJKLMNOPQRS";
    const char* t = nineteen.c_str();
    const struct {
        Reading reading;
        std::string text;
    } cases[] = {
        // 72 characters in full: the end of the peak-gust time is lost.
        {{12, 15, 22, -1, t, t, "", ""},
         (nineteen + " at 12, Gust 15, Peak Gust: 22 at " + nineteen).substr(0, 63)},
        // 85 characters in full.
        {{-1, 0, 0, 33, t, "", t, t},
         ("Last reading on " + nineteen + " at " + nineteen + ": " + nineteen + " at 33")
             .substr(0, 63)},
        // The cut falls inside a number.
        {{INT32_MAX, INT32_MIN, INT32_MAX, -1, "ABCDEFGHIJKLMNOP", "x", "", ""},
         "ABCDEFGHIJKLMNOP at 2147483647, Gust -2147483648, Peak Gust: 21"},
        // Exactly 63 characters stay whole; one more loses the last digit.
        {{-1, 0, 0, INT32_MIN, "", "", t, "1234567"},
         "Last reading on " + nineteen + " at 1234567:  at -2147483648"},
        {{-1, 0, 0, INT32_MIN, "N", "", t, "1234567"},
         "Last reading on " + nineteen + " at 1234567: N at -214748364"},
    };
    for (const auto& c : cases) {
        const std::string text = BuildStatusText(StateOf(c.reading));
        EXPECT_EQ(text, c.text);
        // Fails if the constant drops below the 63 written into the rows.
        EXPECT_LE(text.size(), kMaxStatusText);
    }
}

}  // namespace
}  // namespace zephra
