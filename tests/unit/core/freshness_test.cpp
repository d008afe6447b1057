#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/live_data.h"

namespace zephra {
namespace {

void SetZoneVariable(const char* zone) {
#ifdef _WIN32
    // An empty value removes the variable, and the CRT goes back to the system's zone.
    _putenv_s("TZ", zone != nullptr ? zone : "");
    _tzset();
#else
    if (zone != nullptr) {
        ::setenv("TZ", zone, 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
#endif
}

// Sets the process's time zone for one test and puts the previous one back afterwards.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            previous_ = previous;
        }
        SetZoneVariable(zone);
    }
    ~TimeZone() { SetZoneVariable(previous_ ? previous_->c_str() : nullptr); }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::optional<std::string> previous_;
};

// Both C libraries read a TZ of a name and a fixed offset without a database. Summer-time rules
// in TZ are another matter: Windows' CRT ignores the rule after the comma and applies US dates,
// and under Wine even those stop once the system's own zone has been read.
constexpr const char* kUtc = "UTC0";
constexpr const char* kTwoHoursEast = "EET-2";

// The named zones come from the Linux time-zone database.
#ifdef _WIN32
#define SKIP_WITHOUT_ZONE_DATABASE() GTEST_SKIP() << "needs the Linux time-zone database"
#else
#define SKIP_WITHOUT_ZONE_DATABASE() static_cast<void>(0)
#endif

TEST(ReadingTime, UtcTable) {
    const TimeZone utc(kUtc);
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
    SKIP_WITHOUT_ZONE_DATABASE();
    const TimeZone berlin("Europe/Berlin");
    EXPECT_EQ(ReadingTime("7/1/05", "12:00"), 1120212000);   // 10:00 UTC, summer time
    EXPECT_EQ(ReadingTime("12/1/05", "12:00"), 1133434800);  // 11:00 UTC, standard time
    EXPECT_EQ(ReadingTime("10/23/05", "14:35"), 1130070900);
}

// In the repeated hour the C library's pick depends on the conversion before it; ours is the
// later instant (standard time) every time.
TEST(ReadingTime, TheRepeatedHourIsStandardTime) {
    SKIP_WITHOUT_ZONE_DATABASE();
    const TimeZone berlin("Europe/Berlin");
    const std::int64_t standardTime = 1130635800;  // 30 October 2005, 02:30 CET
    for (const char* before : {"7/1/05", "12/1/05", "10/30/05"}) {
        ReadingTime(before, "1:30");
        EXPECT_EQ(ReadingTime("10/30/05", "2:30"), standardTime) << "after " << before;
    }
    EXPECT_EQ(ReadingTime("10/30/05", "1:59"), standardTime - 31 * 60 - 3600);
    EXPECT_EQ(ReadingTime("10/30/05", "3:00"), standardTime + 30 * 60);
}

// Readings minutes apart reuse the last conversion's offset; that must give what a conversion
// from nothing gives, at every minute around each change of offset and across two years, in
// zones with half-hour summer time, a long history or a day skipped. The zone's name with a
// leading colon is the same zone to the C library but not the same setting, so alternating the
// two spellings makes every conversion start from nothing.
TEST(ReadingTime, ReadingsInSequenceConvertAsEachAlone) {
    SKIP_WITHOUT_ZONE_DATABASE();
    struct Wall {
        std::string date;
        std::string time;
    };
    std::vector<Wall> walls;
    const auto add = [&walls](int year, int month, int day, int minuteOfDay) {
        walls.push_back(
            {std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year % 100),
             std::to_string(minuteOfDay / 60) + ":" + (minuteOfDay % 60 < 10 ? "0" : "") +
                 std::to_string(minuteOfDay % 60)});
    };
    // Every two minutes of the nights of the year's changes in these zones...
    const int nights[][2] = {{3, 8}, {3, 29}, {4, 5}, {10, 4}, {10, 25}, {11, 1}};
    for (const auto& night : nights) {
        for (int minute = 0; minute < 5 * 60; minute += 2) {
            add(2026, night[0], night[1], minute);
        }
    }
    // ...and a reading every 7 hours 13 minutes through 2026 and 2027.
    for (int step = 0; step < 2 * 365 * 24 * 60 / 433; ++step) {
        const int minutes = step * 433;
        const int dayOfSpan = minutes / (24 * 60);
        const int year = 2026 + dayOfSpan / 365;
        int dayOfYear = dayOfSpan % 365;
        const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int month = 0;
        while (dayOfYear >= monthDays[month]) {
            dayOfYear -= monthDays[month++];
        }
        add(year, month + 1, dayOfYear + 1, minutes % (24 * 60));
    }
    for (const char* zone : {"Europe/Berlin", "Asia/Tokyo", "Australia/Lord_Howe",
                             "America/St_Johns", "Pacific/Apia", "America/Sao_Paulo"}) {
        const std::string spelledAgain = std::string(":") + zone;
        std::vector<std::int64_t> alone;
        for (const Wall& wall : walls) {
            const TimeZone other(spelledAgain.c_str());
            ReadingTime("1/1/26", "0:00");
            const TimeZone named(zone);
            alone.push_back(ReadingTime(wall.date.c_str(), wall.time.c_str()));
        }
        const TimeZone named(zone);
        for (std::size_t i = 0; i < walls.size(); ++i) {
            EXPECT_EQ(ReadingTime(walls[i].date.c_str(), walls[i].time.c_str()), alone[i])
                << zone << " " << walls[i].date << " " << walls[i].time;
        }
        for (std::size_t i = walls.size(); i-- > 0;) {
            EXPECT_EQ(ReadingTime(walls[i].date.c_str(), walls[i].time.c_str()), alone[i])
                << zone << " backwards " << walls[i].date << " " << walls[i].time;
        }
    }
}

#ifdef __GLIBC__
// Counts the C library's conversions made by this program; timelocal is glibc's other name for
// the same function.
std::atomic<int> mktimeCalls{0};
}  // namespace
}  // namespace zephra

extern "C" std::time_t mktime(std::tm* fields) {
    ++zephra::mktimeCalls;
    return ::timelocal(fields);
}

namespace zephra {
namespace {

// A second conversion with the flag flipped costs tens of microseconds where there is no
// change to find; it is kept for readings next to a change of the zone's offset.
TEST(ReadingTime, OneConversionAwayFromAChangeOfOffset) {
    const struct {
        const char* zone;
        const char* date;
        const char* time;
        int mostCalls;
    } cases[] = {
        {kUtc, "10/23/05", "14:35", 1},           {"Asia/Tokyo", "10/23/05", "14:35", 1},
        {"Europe/Berlin", "7/1/05", "12:00", 1},  {"Europe/Berlin", "12/1/05", "12:00", 1},
        {"Europe/Berlin", "10/30/05", "2:30", 2},  // the repeated hour needs both
    };
    for (const auto& c : cases) {
        const TimeZone zone(c.zone);
        mktimeCalls = 0;
        ReadingTime(c.date, c.time);
        const int calls = mktimeCalls.load();
        EXPECT_TRUE(calls >= 1 && calls <= c.mostCalls)
            << c.zone << " " << c.date << " " << c.time << ": " << calls;
    }
}
#endif

WindState StateAt(const char* date, const char* time) {
    WindState state;
    StoreReadingText(state.date, date);
    StoreReadingText(state.time, time);
    return state;
}

TEST(IsReadingFresh, OldDataLimitMinutesOldIsStillFresh) {
    const TimeZone east(kTwoHoursEast);
    const WindState state = StateAt("10/23/05", "14:35");
    const MonitorSettings settings;           // OldDataLimit 15
    const std::int64_t reading = 1130070900;  // 12:35 UTC
    EXPECT_TRUE(IsReadingFresh(state, settings, reading + 15 * 60));
    EXPECT_FALSE(IsReadingFresh(state, settings, reading + 15 * 60 + 1));
    // A station clock ahead of ours is fresh however far ahead.
    EXPECT_TRUE(IsReadingFresh(state, settings, reading - 100000000));
}

TEST(IsReadingFresh, TheCheckSwitchedOffPassesEverything) {
    const TimeZone utc(kUtc);
    MonitorSettings settings;
    settings.CheckOldData = 0;
    EXPECT_TRUE(IsReadingFresh(StateAt("", ""), settings, 2000000000));
    settings.CheckOldData = 1;
    EXPECT_FALSE(IsReadingFresh(StateAt("", ""), settings, 2000000000));
}

TEST(IsReadingFresh, AnUnreadableTimeIsStaleWhateverTheLimit) {
    const TimeZone utc(kUtc);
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
    const TimeZone utc(kUtc);
    const WindState state = StateAt("10/23/05", "14:35");
    MonitorSettings settings;
    settings.OldDataLimit = INT32_MAX;
    EXPECT_TRUE(IsReadingFresh(state, settings, INT64_MIN));
    EXPECT_TRUE(IsReadingFresh(state, settings, 1130078100 + 60));
    settings.OldDataLimit = INT32_MIN;
    EXPECT_FALSE(IsReadingFresh(state, settings, INT64_MAX));
    EXPECT_FALSE(IsReadingFresh(state, settings, 1130078100));
}

std::tm LocalFields(std::time_t instant) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &instant);
#else
    localtime_r(&instant, &local);
#endif
    return local;
}

std::string Formatted(std::time_t instant, const char* format) {
    const std::tm local = LocalFields(instant);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The machine's own zone, as the station's readings meet it: a reading written by the local
// clock OldDataLimit minutes ago is fresh, one second later it is stale.
TEST(IsReadingFresh, ReadingsStampedByTheLocalClock) {
    const TimeZone local(nullptr);
    std::time_t now = std::time(nullptr);
    now -= now % 60;  // the station writes no seconds
    const MonitorSettings settings;
    for (const std::time_t age : {std::time_t{15 * 60}, std::time_t{86400 * 200}}) {
        const std::time_t written = now - age;
        if (LocalFields(written).tm_isdst != LocalFields(written - 7200).tm_isdst) {
            continue;  // inside a repeated hour the wall clock names two instants
        }
        const std::string date = Formatted(written, "%m/%d/%y");
        const std::string time = Formatted(written, "%H:%M");
        SCOPED_TRACE(date + " " + time);
        EXPECT_EQ(ReadingTime(date.c_str(), time.c_str()), written);
        const WindState state = StateAt(date.c_str(), time.c_str());
        EXPECT_TRUE(IsReadingFresh(state, settings, written + 15 * 60));
        EXPECT_FALSE(IsReadingFresh(state, settings, written + 15 * 60 + 1));
    }
}

}  // namespace
}  // namespace zephra
