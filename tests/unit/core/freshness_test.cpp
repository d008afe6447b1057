#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/live_data.h"

namespace zephra {
namespace {

// Sets the process's time zone for one test and puts the previous one back afterwards.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            m_previous = previous;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (m_previous) {
            ::setenv("TZ", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::optional<std::string> m_previous;
};

TEST(ReadingTime, UtcTable) {
    const TimeZone utc("UTC");
    const std::string manyDigits(60, '9');
    const struct {
        std::string date;
        std::string time;
        std::int64_t expected;
    } cases[] = {
        {"10/23/05", "14:35", 1130078100},
        // Out-of-range fields carry over.
        {"2/30/05", "0:00", 1109721600},   // 2 March 2005
        {"13/1/05", "0:00", 1136073600},   // 1 January 2006
        {"0/15/05", "0:00", 1103068800},   // 15 December 2004
        {"10/23/05", "1435", 1130111700},  // no ":": 1435 minutes after midnight
        {"10/23/05", "14:35:20", 1130078100},
        {"10/23/05", "2:35 PM", 1130034900},
        {"10/23/05", "", 1130025600},
        {" 10/ 23/05", " 14: 35", 1130078100},  // atoi skips leading blanks
        // The year text is "20" and whatever follows the second "/".
        {"", "14:35", -1},
        {"102305", "14:35", -1},
        {"10/23", "14:35", 1696084500},  // day 0 of October 2023: 30 September
        {"10/23/2005", "14:35", -1},
        {"10/23/ 05", "14:35", -1},
        // The ends of the 32-bit clock.
        {"-359/1/00", "0:00", 0},  // 360 months before January 2000
        {"-359/1/00", "-1:59", -1},
        {"1/19/38", "3:14", 2147483640},
        {"1/19/38", "3:15", -1},
        // Huge digit strings saturate and fall outside the clock instead of overflowing.
        {"10/23/" + manyDigits, "14:35", -1},
        {manyDigits + "/23/05", "14:35", -1},
        {"-" + manyDigits + "/23/05", "14:35", -1},
        {"10/" + manyDigits + "/05", "14:35", -1},
        {"10/23/05", manyDigits + ":00", -1},
        {"10/23/05", "0:-" + manyDigits, -1},
        {"10/23/05", "0:2147483647", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadingTime(c.date.c_str(), c.time.c_str()), c.expected)
            << c.date << " " << c.time;
    }
}

TEST(ReadingTime, FollowsTheZonesDaylightSaving) {
    const TimeZone berlin("Europe/Berlin");
    EXPECT_EQ(ReadingTime("7/1/05", "12:00"), 1120212000);   // 10:00 UTC, summer time
    EXPECT_EQ(ReadingTime("12/1/05", "12:00"), 1133434800);  // 11:00 UTC, standard time
    EXPECT_EQ(ReadingTime("10/23/05", "14:35"), 1130070900);
}

// In the repeated hour the C library's pick depends on the conversion before it; ours is the
// later instant (standard time) every time.
TEST(ReadingTime, TheRepeatedHourIsStandardTime) {
    const TimeZone berlin("Europe/Berlin");
    const std::int64_t standardTime = 1130635800;  // 30 October 2005, 02:30 CET
    for (const char* before : {"7/1/05", "12/1/05", "10/30/05"}) {
        ReadingTime(before, "1:30");
        EXPECT_EQ(ReadingTime("10/30/05", "2:30"), standardTime) << "after " << before;
    }
    EXPECT_EQ(ReadingTime("10/30/05", "1:59"), standardTime - 31 * 60 - 3600);
    EXPECT_EQ(ReadingTime("10/30/05", "3:00"), standardTime + 30 * 60);
}

WindState StateAt(const char* date, const char* time) {
    WindState state;
    StoreReadingText(state.date, date);
    StoreReadingText(state.time, time);
    return state;
}

TEST(IsReadingFresh, OldDataLimitMinutesOldIsStillFresh) {
    const TimeZone berlin("Europe/Berlin");
    const WindState state = StateAt("10/23/05", "14:35");
    const MonitorSettings settings;  // OldDataLimit 15
    const std::int64_t reading = 1130070900;
    EXPECT_TRUE(IsReadingFresh(state, settings, reading + 15 * 60));
    EXPECT_FALSE(IsReadingFresh(state, settings, reading + 15 * 60 + 1));
    // A station clock ahead of ours is fresh however far ahead.
    EXPECT_TRUE(IsReadingFresh(state, settings, reading - 100000000));
}

TEST(IsReadingFresh, TheCheckSwitchedOffPassesEverything) {
    const TimeZone utc("UTC");
    MonitorSettings settings;
    settings.CheckOldData = 0;
    EXPECT_TRUE(IsReadingFresh(StateAt("", ""), settings, 2000000000));
    settings.CheckOldData = 1;
    EXPECT_FALSE(IsReadingFresh(StateAt("", ""), settings, 2000000000));
}

TEST(IsReadingFresh, AnUnreadableTimeIsStaleWhateverTheLimit) {
    const TimeZone utc("UTC");
    const WindState state = StateAt("10/23/2005", "14:35");
    MonitorSettings settings;
    for (const std::int32_t limit : {15, 0, -15, INT32_MAX, INT32_MIN}) {
        settings.OldDataLimit = limit;
        for (const std::int64_t now :
             {std::int64_t{0}, std::int64_t{1130078100}, INT64_MIN, INT64_MAX}) {
            EXPECT_FALSE(IsReadingFresh(state, settings, now)) << limit << " " << now;
        }
    }
}

TEST(IsReadingFresh, ExtremeLimitsAndClocksDoNotOverflow) {
    const TimeZone utc("UTC");
    const WindState state = StateAt("10/23/05", "14:35");
    MonitorSettings settings;
    settings.OldDataLimit = INT32_MAX;
    EXPECT_TRUE(IsReadingFresh(state, settings, INT64_MIN));
    EXPECT_TRUE(IsReadingFresh(state, settings, 1130078100 + 60));
    settings.OldDataLimit = INT32_MIN;
    EXPECT_FALSE(IsReadingFresh(state, settings, INT64_MAX));
    EXPECT_FALSE(IsReadingFresh(state, settings, 1130078100));
}

}  // namespace
}  // namespace zephra
