#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/live_data.h"
#include "core/text_scan.h"

namespace zephra {

namespace {

struct SplitText {
    std::string_view before;
    std::string_view after;
};

// Everything before the first separator and everything after it; without a separator the
// first part is empty and the second is the whole text.
SplitText SplitAtFirst(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return {std::string_view(), text};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

bool FitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// now - age without overflow, whatever now and the stored limit are.
std::int64_t SaturatingSubtract(std::int64_t now, std::int64_t age) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (age > 0 && now < kMin + age) {
        return kMin;
    }
    if (age < 0 && now > kMax + age) {
        return kMax;
    }
    return now - age;
}

bool SameWallClock(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds east of UTC at when, from the local wall clock; false when the C library cannot say.
bool OffsetAt(std::time_t when, std::int64_t& offset) {
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &when) != 0) {
        return false;
    }
#else
    if (localtime_r(&when, &local) == nullptr) {
        return false;
    }
#endif
    const std::int64_t days =
        DaysFromCivil(std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday);
    offset = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - when;
    return true;
}

// No zone moves its clock back by a day, so with one offset all day either side the wall clock
// names this instant only. Far cheaper than a second mktime, which in a zone without daylight
// saving searches the whole rule set for a change that never comes.
bool OneOffsetAround(std::time_t when) {
    constexpr std::time_t kDay = 86400;
    std::int64_t before = 0;
    std::int64_t at = 0;
    std::int64_t after = 0;
    return OffsetAt(when - kDay, before) && OffsetAt(when, at) && OffsetAt(when + kDay, after) &&
           before == at && at == after;
}

// mktime with the daylight-saving flag -1. In the hour repeated when daylight saving ends, the
// C library's pick between the two instants depends on the conversions done before, so there
// we take the later one, standard time, every time: a reading that may be current stays fresh.
// sureOffset is set when the wall clock names this instant only and one offset holds a day
// either side of it.
std::time_t FullLocalTime(const std::tm& fields, bool& sureOffset) {
    sureOffset = false;
    std::tm chosen = fields;
    chosen.tm_isdst = -1;
    const std::time_t first = std::mktime(&chosen);
    if (first == static_cast<std::time_t>(-1) || chosen.tm_isdst < 0) {
        return first;
    }
    if (OneOffsetAround(first)) {
        sureOffset = true;
        return first;
    }
    std::tm other = fields;
    other.tm_isdst = chosen.tm_isdst > 0 ? 0 : 1;
    const std::time_t second = std::mktime(&other);
    const bool repeatedHour = second != static_cast<std::time_t>(-1) && second != first &&
                              other.tm_isdst >= 0 && other.tm_isdst != chosen.tm_isdst &&
                              SameWallClock(other, chosen);
    return repeatedHour && second > first ? second : first;
}

// The wall clock as seconds on the UTC scale; only for fields in their usual ranges.
bool WallSeconds(const std::tm& fields, std::int64_t& wall) {
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 ||
        fields.tm_hour < 0 || fields.tm_hour > 23 || fields.tm_min < 0 || fields.tm_min > 59 ||
        fields.tm_sec != 0) {
        return false;
    }
    wall = DaysFromCivil(std::int64_t{fields.tm_year} + 1900, fields.tm_mon + 1, fields.tm_mday) *
               86400 +
           fields.tm_hour * 3600 + fields.tm_min * 60;
    return true;
}

// The offset of the last conversion and the span of instants it is known to hold over: sampled
// equal at both ends and at points between, none more than a day apart. A station's readings
// come minutes apart, so the next one falls inside the span, or just beyond its end, and costs
// one localtime instead of a mktime and three; in zones with a long history (Asia/Tokyo) glibc
// walks the old rules in each of them. One sample on every conversion still notices a change
// of the zone's offset there.
class KnownOffset {
  public:
    std::time_t LocalTime(const std::tm& fields) {
        // The zone as the process sets it: unset and set to nothing are different zones.
        const char* zoneVariable = std::getenv("TZ");
        std::string zone;
        if (zoneVariable != nullptr) {
            zone.push_back('=');
            zone.append(zoneVariable);
        }
        std::int64_t wall = 0;
        const bool plainFields = WallSeconds(fields, wall);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            if (plainFields && known_ && zone == zone_) {
                const std::int64_t when = wall - offset_;
                if (const std::optional<std::time_t> known = Within(when)) {
                    return *known;
                }
            }
        }
        bool sureOffset = false;
        const std::time_t result = FullLocalTime(fields, sureOffset);
        std::int64_t offset = 0;
        const std::lock_guard<std::mutex> guard(lock_);
        known_ = sureOffset && plainFields && OffsetAt(result, offset) && wall - offset == result;
        if (known_) {
            zone_ = zone;
            offset_ = offset;
            from_ = result - kDay;
            to_ = result + kDay;
        }
        return result;
    }

  private:
    static constexpr std::int64_t kDay = 86400;

    // when, if a day either side of it lies in the span once the span has grown by one sample.
    std::optional<std::time_t> Within(std::int64_t when) {
        std::time_t sample = 0;
        if (when - kDay >= from_ && when + kDay <= to_) {
            sample = static_cast<std::time_t>(when);
        } else if (when - kDay >= from_ && when <= to_) {
            sample = static_cast<std::time_t>(when + kDay);
        } else if (when + kDay <= to_ && when >= from_) {
            sample = static_cast<std::time_t>(when - kDay);
        } else {
            return std::nullopt;
        }
        std::int64_t offset = 0;
        if (!OffsetAt(sample, offset) || offset != offset_) {
            known_ = false;
            return std::nullopt;
        }
        from_ = std::min<std::int64_t>(from_, sample);
        to_ = std::max<std::int64_t>(to_, sample);
        return static_cast<std::time_t>(when);
    }

    std::mutex lock_;
    bool known_ = false;
    std::string zone_;
    std::int64_t offset_ = 0;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
};

std::time_t LocalTime(const std::tm& fields) {
    static KnownOffset known;
    return known.LocalTime(fields);
}

std::int64_t ReadingTimeOf(std::string_view date, std::string_view time) {
    const SplitText monthAndRest = SplitAtFirst(date, '/');
    const SplitText dayAndYear = SplitAtFirst(monthAndRest.after, '/');
    // The station writes two-digit years of the 2000s.
    const std::string yearText = "20" + std::string(dayAndYear.after);
    const SplitText hourAndMinute = SplitAtFirst(time, ':');

    // Each field as atoi reads it; a huge digit string saturates to a value the range checks
    // below reject.
    const std::int64_t year = AtoiValue(yearText);
    const std::int64_t month = AtoiValue(monthAndRest.before);
    const std::int64_t day = AtoiValue(dayAndYear.before);
    const std::int64_t hour = AtoiValue(hourAndMinute.before);
    const std::int64_t minute = AtoiValue(hourAndMinute.after);

    // Each field of struct tm is an int; a value that does not fit could never be a time on
    // the 32-bit clock anyway.
    if (!FitsInt(year) || !FitsInt(month) || !FitsInt(day) || !FitsInt(hour) || !FitsInt(minute)) {
        return -1;
    }
    const std::int64_t tmYear = year - 1900;
    const std::int64_t tmMonth = month - 1;
    if (!FitsInt(tmYear) || !FitsInt(tmMonth)) {
        return -1;
    }
    std::tm fields{};
    fields.tm_year = static_cast<int>(tmYear);
    fields.tm_mon = static_cast<int>(tmMonth);
    fields.tm_mday = static_cast<int>(day);
    fields.tm_hour = static_cast<int>(hour);
    fields.tm_min = static_cast<int>(minute);
    fields.tm_sec = 0;
    const std::time_t result = LocalTime(fields);
    if (result < 0 || result > std::numeric_limits<std::int32_t>::max()) {
        return -1;  // also mktime's own failure, which is -1
    }
    return static_cast<std::int64_t>(result);
}

}  // namespace

std::int64_t ReadingTime(const char* date, const char* time) {
    return ReadingTimeOf(date ? std::string_view(date) : std::string_view(),
                         time ? std::string_view(time) : std::string_view());
}

bool IsReadingFresh(const WindState& state, const MonitorSettings& settings, std::int64_t now) {
    if (settings.CheckOldData == 0) {
        return true;
    }
    const std::int64_t reading =
        ReadingTimeOf(ReadingTextView(state.date), ReadingTextView(state.time));
    const std::int64_t limit = SaturatingSubtract(now, std::int64_t{settings.OldDataLimit} * 60);
    if (reading == -1) {
        return false;  // also with a stored limit so large that now minus it lies before 1970
    }
    // Exactly OldDataLimit minutes old is still fresh.
    return !(limit > reading);
}

}  // namespace zephra
