// Any body a server sends, read as the poll reads it, then judged for freshness and shown as the
// tooltip. Each result is checked against the reading rules, not against a second copy of the
// reader.
#include <cinttypes>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "core/live_data.h"
#include "core/status_display.h"
#include "fuzz/fuzz_check.h"

namespace zephra {
namespace {

using fuzz::Check;
using fuzz::UppercaseAscii;

// The parameter is a reference to the whole array, so a buffer of another size does not compile.
// The terminator is checked first because the view's constructor runs strlen. The view points into
// the state, which must outlive it.
std::string_view TextOf(const char (&buffer)[kReadingTextSize]) {
    Check(std::memchr(buffer, '\0', kReadingTextSize) != nullptr,
          "a text is terminated within its 20 bytes");
    return std::string_view(buffer);
}

// Two earlier states as unlike each other as can be, so that a field the reader forgets to
// overwrite shows as a difference.
WindState FullOfOldData() {
    // The texts hold no zero byte at all, so one that the reader leaves alone fails the terminator
    // check in ReadInto.
    WindState state;
    state.speed = 33;
    state.gust = 34;
    state.peakGust = 35;
    for (char* text : {state.date, state.time, state.direction, state.peakGustTime}) {
        std::memset(text, 'X', kReadingTextSize);  // not even terminated
    }
    state.lastSpeed = 7;
    state.flashing = true;
    state.flashPhase = true;
    return state;
}

// Each number differs from its counterpart in FullOfOldData, so a field the reader skips gives two
// results for one text: a skipped speed would be 33 in one run and INT32_MIN in the other.
WindState EmptyOfOldData() {
    WindState state;
    state.speed = INT32_MIN;
    state.gust = INT32_MAX;
    state.peakGust = 0;
    state.lastSpeed = INT32_MIN;
    state.flashing = false;
    state.flashPhase = false;
    return state;
}

// Leaves out lastSpeed, flashing and flashPhase. The reader keeps those from the state it is
// given, so runs from different old states differ in them.
bool SameReading(const WindState& a, const WindState& b) {
    return a.speed == b.speed && a.gust == b.gust && a.peakGust == b.peakGust &&
           TextOf(a.date) == TextOf(b.date) && TextOf(a.time) == TextOf(b.time) &&
           TextOf(a.direction) == TextOf(b.direction) &&
           TextOf(a.peakGustTime) == TextOf(b.peakGustTime);
}

WindState ReadInto(WindState state, std::string_view text) {
    const WindState before = state;
    ReadLiveDataText(text, state);
    Check(state.lastSpeed == before.lastSpeed && state.flashing == before.flashing &&
              state.flashPhase == before.flashPhase,
          "the reader changes none of the fields outside the seven");
    // The terminator check has to come before strchr, which would run past a text that has none.
    for (const char* field : {state.date, state.time, state.direction, state.peakGustTime}) {
        Check(std::memchr(field, '\0', kReadingTextSize) != nullptr,
              "a text is terminated within its 20 bytes");
        Check(std::strchr(field, '\n') == nullptr, "a value never reaches past its line");
    }
    return state;
}

// Goes from left to right and does not look again at what it has put in, so replacing LF by CR LF
// ends. An empty from would match at each position without moving on, and the loop would never
// end.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, from.size()) == from) {
            out += to;
            at += from.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// Names compare without regard to case, so shouting the whole body changes only the texts'
// letters.
void CheckCaseDoesNotCount(const WindState& read, std::string_view text) {
    // The values are raised to upper case along with the names, so the texts are compared with the
    // upper-case form of the first reading.
    const WindState loud = ReadInto(FullOfOldData(), UppercaseAscii(text));
    Check(loud.speed == read.speed && loud.gust == read.gust && loud.peakGust == read.peakGust &&
              TextOf(loud.date) == UppercaseAscii(TextOf(read.date)) &&
              TextOf(loud.time) == UppercaseAscii(TextOf(read.time)) &&
              TextOf(loud.direction) == UppercaseAscii(TextOf(read.direction)) &&
              TextOf(loud.peakGustTime) == UppercaseAscii(TextOf(read.peakGustTime)),
          "section and key names compare without regard to case");
}

// Blanks at the ends of lines, lines of other sections before the first, and anything after a
// zero byte, change nothing.
void CheckWhatDoesNotCount(const WindState& read, std::string_view text) {
    Check(SameReading(read, ReadInto(FullOfOldData(), " \t" + Replaced(text, "\n", " \t\n\t "))),
          "blanks around a line do not count");
    Check(SameReading(read, ReadInto(FullOfOldData(),
                                     "[Elsewhere]\nCurrent=5\nDate=1/1/01\n" + std::string(text))),
          "a key is found only inside its own section");
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and what follows it. A plain literal would end at the zero,
    // and the check would compare the input's reading with itself.
    Check(SameReading(read,
                      ReadInto(FullOfOldData(), std::string(text) + "\0\n[Wind]\nCurrent=5\n"s)),
          "nothing after a zero byte counts");
}

// The status text as the table of rows describes it, built with the C library's printf.
std::string ExpectedStatusText(const WindState& s) {
    // Starts empty because a speed below -1 matches none of the rows. The buffer is far larger
    // than the longest row, so the cut to kMaxStatusText is made by substr alone.
    char full[256] = "";
    if (s.speed > 0 && s.peakGust > 0) {
        // Direction NW, speed 12, gust 18, peak gust 25 and time 3:05 give "NW at 12, Gust 18,
        // Peak Gust: 25 at 3:05".
        std::snprintf(full, sizeof full,
                      "%s at %" PRId32 ", Gust %" PRId32 ", Peak Gust: %" PRId32 " at %s",
                      s.direction, s.speed, s.gust, s.peakGust, s.peakGustTime);
    } else if (s.speed > 0) {
        std::snprintf(full, sizeof full, "%s at %" PRId32 ", Gust %" PRId32, s.direction, s.speed,
                      s.gust);
    } else if (s.speed == 0 && s.peakGust > 0) {
        std::snprintf(full, sizeof full, "Calm, Peak Gust: %" PRId32 " at %s", s.peakGust,
                      s.peakGustTime);
    } else if (s.speed == 0) {
        std::snprintf(full, sizeof full, "Calm");
    } else if (s.speed == -1 && s.lastSpeed == -1) {
        // There is neither a current speed nor an earlier one. The plain -1 row must come after
        // this one, or it would print -1 as the last speed.
        std::snprintf(full, sizeof full, "Obtaining data...");
    } else if (s.speed == -1) {
        std::snprintf(full, sizeof full, "Last reading on %s at %s: %s at %" PRId32, s.date, s.time,
                      s.direction, s.lastSpeed);
    }
    return std::string(full).substr(0, kMaxStatusText);
}

void CheckStatusText(const WindState& state) {
    const std::string text = BuildStatusText(state);
    Check(text.size() <= kMaxStatusText, "the status text fits the tooltip's 63 characters");
    Check(text == ExpectedStatusText(state), "the status text follows the table of rows");
}

bool IsDigits(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// atoi needs a terminator, and digits is a slice of a longer text, so it is copied first. Callers
// have passed it through IsDigits with at most two digits, so the result is 0 to 99.
int Number(std::string_view digits) {
    return std::atoi(std::string(digits).c_str());
}

// A date and time in the station's own form, M/D/YY and H:MM, name that local wall-clock time.
void CheckStationFormReadingTime(const WindState& state, std::int64_t reading) {
    const std::string_view date = TextOf(state.date);
    const std::string_view time = TextOf(state.time);
    const std::size_t slash1 = date.find('/');
    const std::size_t slash2 = date.find('/', slash1 == std::string_view::npos ? 0 : slash1 + 1);
    const std::size_t colon = time.find(':');
    // Texts in other forms are left unjudged. In 7/14/24 the slashes are at 1 and 4, so the day is
    // the 4 - 1 - 1 = 2 characters from position 2. A third slash or a second colon lands in the
    // last slice and fails its test.
    if (slash1 == std::string_view::npos || slash2 == std::string_view::npos ||
        colon == std::string_view::npos || !IsDigits(date.substr(0, slash1), 1, 2) ||
        !IsDigits(date.substr(slash1 + 1, slash2 - slash1 - 1), 1, 2) ||
        !IsDigits(date.substr(slash2 + 1), 2, 2) || !IsDigits(time.substr(0, colon), 1, 2) ||
        !IsDigits(time.substr(colon + 1), 2, 2)) {
        return;
    }
    const int month = Number(date.substr(0, slash1));
    const int day = Number(date.substr(slash1 + 1, slash2 - slash1 - 1));
    const int year = 2000 + Number(date.substr(slash2 + 1));
    const int hour = Number(time.substr(0, colon));
    const int minute = Number(time.substr(colon + 1));
    // Past 19 January 2038 03:14:07 UTC the reading time is out of the clock's range.
    if (month < 1 || month > 12 || day < 1 || day > 28 || hour > 23 || minute > 59 ||
        year >= 2038) {
        // Days 29 to 31 are let go without a check, so each day that gets past here exists in
        // every month and no month lengths are needed.
        return;
    }
    Check(reading != -1, "a station-form reading before 2038 has a reading time");
    const auto when = static_cast<std::time_t>(reading);
    std::tm local{};
    localtime_r(&when, &local);
    // tm_year counts from 1900 and tm_mon from 0, so July 2024 is 124 and 6. In the hour repeated
    // in autumn two instants show the same wall-clock time, and either passes.
    Check(local.tm_year + 1900 == year && local.tm_mon + 1 == month && local.tm_mday == day &&
              local.tm_min == minute,
          "the reading time is the local date and minute the station wrote");
    // In the hour skipped when daylight saving starts the clock reads an hour later.
    Check(local.tm_hour == hour || local.tm_hour == hour + 1,
          "the reading time is the local hour the station wrote");
}

void CheckFreshness(const WindState& state, std::size_t inputSize) {
    constexpr std::int32_t kLimits[] = {15, 0, 1, -5, 10000, INT32_MAX, INT32_MIN};
    MonitorSettings settings;
    settings.CheckOldData = 1;
    // The input's length picks the limit, so the same input repeats the same check: 16 bytes give
    // 16 % 7 = 2, a limit of 1 minute.
    settings.OldDataLimit = kLimits[inputSize % std::size(kLimits)];

    const std::int64_t reading = ReadingTime(state.date, state.time);
    Check(reading == -1 || (reading >= 0 && reading <= INT32_MAX),
          "a reading time is -1 or on the signed 32-bit clock");
    if (reading == -1) {
        Check(!IsReadingFresh(state, settings, 0) &&
                  !IsReadingFresh(state, settings, std::int64_t{1} << 40),
              "a reading without a reading time is stale");
    } else {
        // Worked out in 64 bits because INT32_MAX times 60 does not fit in 32. A reading at 1000
        // with a limit of 15 is fresh up to and including 1900 and stale at 1901; with -5 the
        // deadline is 700, before the reading itself.
        const std::int64_t deadline = reading + std::int64_t{settings.OldDataLimit} * 60;
        Check(IsReadingFresh(state, settings, deadline),
              "a reading exactly OldDataLimit minutes old is fresh");
        Check(IsReadingFresh(state, settings, deadline - 1), "a younger reading is fresh");
        Check(!IsReadingFresh(state, settings, deadline + 1), "one second older is stale");
    }
    CheckStationFormReadingTime(state, reading);

    settings.CheckOldData = 0;
    Check(IsReadingFresh(state, settings, INT64_MAX), "without the check every reading is fresh");
}

void CheckDefaultsWithoutKeyLines(const WindState& state, std::string_view text) {
    // Nothing after a zero byte counts, so an = or [ found there must not excuse the values from
    // being the defaults.
    text = text.substr(0, text.find('\0'));
    if (text.find('=') == std::string_view::npos || text.find('[') == std::string_view::npos) {
        Check(state.speed == -1 && state.gust == -1 && state.peakGust == -1 &&
                  TextOf(state.date).empty() && TextOf(state.time).empty() &&
                  TextOf(state.direction).empty() && TextOf(state.peakGustTime).empty(),
              "without a section and a key line every value has its default");
    }
    if (text.find_first_of("0123456789") == std::string_view::npos) {
        for (const std::int32_t value : {state.speed, state.gust, state.peakGust}) {
            Check(value == -1 || value == 0, "without a digit a number is 0 or missing");
        }
    }
}

}  // namespace
}  // namespace zephra

// libFuzzer calls this once, before the first input. The last argument of setenv is 0, so a TZ
// already set in the environment stays in force.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with daylight saving, so that the skipped and repeated hours are reached.
    setenv("TZ", "Europe/Berlin", 0);
    // localtime_r is not required to look at TZ itself, so the zone is loaded here.
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephra;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const WindState read = ReadInto(FullOfOldData(), text);
    fuzz::Check(SameReading(read, ReadInto(EmptyOfOldData(), text)),
                "every one of the seven values is overwritten");
    // An LF that already has a CR before it gets a second one, so CR CR LF must read the same as
    // CR LF too.
    fuzz::Check(SameReading(read, ReadInto(FullOfOldData(), Replaced(text, "\n", "\r\n"))),
                "CR LF line ends give the same reading as LF");
    fuzz::Check(SameReading(read, ReadInto(FullOfOldData(), Replaced(text, "\r\n", "\n"))),
                "LF line ends give the same reading as CR LF");
    CheckDefaultsWithoutKeyLines(read, text);
    CheckCaseDoesNotCount(read, text);
    CheckWhatDoesNotCount(read, text);

    CheckFreshness(read, size);
    CheckStatusText(read);
    WindState aside = read;
    MoveReadingAside(aside);  // what a stale reading shows
    CheckStatusText(aside);
    return 0;
}
