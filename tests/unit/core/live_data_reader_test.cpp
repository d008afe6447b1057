#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/live_data.h"

namespace zephra {
namespace {

using namespace std::string_literals;

// A state full of an earlier reading, so that every test also shows that all seven are
// overwritten.
WindState EarlierReading() {
    WindState state;
    state.speed = 33;
    state.gust = 34;
    state.peakGust = 35;
    StoreReadingText(state.date, "1/1/01");
    StoreReadingText(state.time, "01:01");
    StoreReadingText(state.direction, "old");
    StoreReadingText(state.peakGustTime, "00:00");
    state.lastSpeed = 7;
    state.flashing = true;
    state.flashPhase = true;
    return state;
}

WindState Read(std::string_view text) {
    WindState state = EarlierReading();
    ReadLiveDataText(text, state);
    return state;
}

void ExpectDefaults(const WindState& state) {
    EXPECT_EQ(state.speed, -1);
    EXPECT_EQ(state.gust, -1);
    EXPECT_EQ(state.peakGust, -1);
    EXPECT_STREQ(state.date, "");
    EXPECT_STREQ(state.time, "");
    EXPECT_STREQ(state.direction, "");
    EXPECT_STREQ(state.peakGustTime, "");
}

const char* const kFullReading =
    "[Time]\n"
    "Date=10/23/05\n"
    "Time=14:35\n"
    "[Wind]\n"
    "Current=12\n"
    "wind direction=NNE\n"
    "[Gust]\n"
    "current=15\n"
    "high=22\n"
    "time high=13:05\n";

void ExpectFullReading(const WindState& state) {
    EXPECT_STREQ(state.date, "10/23/05");
    EXPECT_STREQ(state.time, "14:35");
    EXPECT_EQ(state.speed, 12);
    EXPECT_STREQ(state.direction, "NNE");
    EXPECT_EQ(state.gust, 15);
    EXPECT_EQ(state.peakGust, 22);
    EXPECT_STREQ(state.peakGustTime, "13:05");
}

std::string WithCrLf(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

TEST(ReadLiveData, ReadsTheSevenValuesWithEitherLineEnd) {
    ExpectFullReading(Read(kFullReading));
    ExpectFullReading(Read(WithCrLf(kFullReading)));
}

TEST(ReadLiveData, EmptyTextGivesTheDefaultsAndTouchesNothingElse) {
    const WindState state = Read("");
    ExpectDefaults(state);
    EXPECT_EQ(state.lastSpeed, 7);
    EXPECT_TRUE(state.flashing);
    EXPECT_TRUE(state.flashPhase);
}

TEST(ReadLiveData, NamesBlanksAndEquals) {
    const struct {
        std::string text;
        const char* direction;
        std::int32_t speed;
    } cases[] = {
        {"[wind]\nCURRENT=9\nWIND DIRECTION=sw", "sw", 9},
        {"[WiNd]\r\n  wind direction  =  N E  \r\n\tCurrent\t=\t9\t\r\n", "N E", 9},
        {"[Wind]\nwind direction=a=b\nCurrent==5", "a=b", 0},
        {"[Wind]\nwinddirection=x\nwind  direction=y\nCurrent 1=5", "", -1},
        // Found only inside its own section.
        {"[Gust]\nwind direction=x\nCurrent=5\n[Wind]", "", -1},
        {"[Windy]\nwind direction=x\n[Wind]\n", "", -1},
        // Lines before the first section belong to none.
        {"Current=5\nwind direction=x\n[Wind]\n", "", -1},
        // A key line without "=" has no value.
        {"[Wind]\nCurrent\nwind direction", "", -1},
        // Blanks inside the brackets do not count; text after the last "]" is ignored.
        {"[ Wind ]\nCurrent=5", "", 5},
        {"  [Wind] ; the wind\nCurrent=5", "", 5},
        // An opening bracket without "]" opens nothing: the section before goes on.
        {"[Wind]\n[Gust\nCurrent=5", "", 5},
        // Comment lines name no key of ours.
        {"[Wind]\n;Current=5\n; wind direction=x\n", "", -1},
        // One pair of matching quotation marks is not part of the value.
        {"[Wind]\nwind direction=\"N E\"\nCurrent='14'", "N E", 14},
        {"[Wind]\nwind direction=\"N E'\nCurrent=\"\"", "\"N E'", -1},
        {"[Wind]\nwind direction=\"", "\"", -1},
        // The first of a repeated key wins, also across a repeated section.
        {"[Wind]\nCurrent=5\nCurrent=6\n[Wind]\nCurrent=7", "", 5},
        {"[Wind]\nCurrent=5\n[Gust]\n[wind]\nwind direction=late", "late", 5},
        // The text ends at its first zero byte.
        {"[Wind]\nCurrent=5\nwind direction=N\0E\n[Gust]\ncurrent=3"s, "N", 5},
        {"[Wind]\0\nCurrent=5"s, "", -1},
        // A line ends only at a line feed; a lone carriage return stays in the line.
        {"[Wind]\rCurrent=5\n", "", -1},
        {"[Wind]\nwind direction=a\rb\n", "a\rb", -1},
    };
    for (const auto& c : cases) {
        const WindState state = Read(c.text);
        EXPECT_STREQ(state.direction, c.direction) << c.text;
        EXPECT_EQ(state.speed, c.speed) << c.text;
    }
}

TEST(ReadLiveData, TextsAreCutAfterThe19thCharacter) {
    const WindState state = Read(
        "[Time]\nDate=0123456789012345678901234\n[Wind]\nwind direction=\"12345678901234567890\"");
    EXPECT_STREQ(state.date, "0123456789012345678");
    EXPECT_STREQ(state.direction, "1234567890123456789");
}

TEST(ReadLiveData, IntegersFollowTheLeadingDigits) {
    const struct {
        const char* value;
        std::int32_t speed;
    } cases[] = {
        {"12", 12},
        {"12 knots", 12},
        {"12.7", 12},
        {"+5", 5},
        {"-3", -3},
        {"-0", 0},
        {"007", 7},
        {"abc", 0},
        {"-", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"", -1},
        {"   ", -1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Beyond 32 bits the value saturates instead of wrapping to a plausible speed.
        {"2147483648", INT32_MAX},
        {"4294967308", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read("[Wind]\nCurrent="s + c.value).speed, c.speed) << '"' << c.value << '"';
    }
}

class LiveDataFile : public ::testing::Test {
  protected:
    // A random part keeps parallel runs of the program apart.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zephra-core-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& bytes) {
        const auto path = dir_ / "livedata.ini";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(LiveDataFile, ReadsTheFileOnDisk) {
    WindState state = EarlierReading();
    ReadLiveData(Write(WithCrLf(kFullReading)), state);
    ExpectFullReading(state);
}

TEST_F(LiveDataFile, StopsAtTheFirstZeroByte) {
    WindState state = EarlierReading();
    ReadLiveData(Write("[Wind]\nCurrent=5\n"s + std::string(10000, '\0') + "[Gust]\nhigh=9"),
                 state);
    EXPECT_EQ(state.speed, 5);
    EXPECT_EQ(state.peakGust, -1);
}

TEST_F(LiveDataFile, AMissingFileOrAFolderGivesTheDefaults) {
    WindState state = EarlierReading();
    ReadLiveData(dir_ / "absent.ini", state);
    ExpectDefaults(state);
    state = EarlierReading();
    ReadLiveData(dir_, state);
    ExpectDefaults(state);
}

// Whatever a server sends, the reader stays inside its buffers and leaves terminated texts of
// at most 19 characters. Built from the pieces the reader reacts to, and from raw bytes.
TEST(ReadLiveData, ArbitraryBytesNeverBreakIt) {
    const char* const pieces[] = {"[",    "]",
                                  "=",    "\n",
                                  "\r",   " ",
                                  "\t",   "\"",
                                  "'",    ";",
                                  "-",    "+",
                                  "9",    "0",
                                  "Wind", "Gust",
                                  "Time", "Current",
                                  "high", "time high",
                                  "Date", "wind direction",
                                  "\xff", "\x80"};
    std::mt19937 random(20051023);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            if (round % 2 == 0) {
                text += pieces[random() % std::size(pieces)];
            } else {
                text += static_cast<char>(random() % 256);
            }
        }
        WindState state = EarlierReading();
        ReadLiveDataText(text, state);
        for (const char* field : {state.date, state.time, state.direction, state.peakGustTime}) {
            ASSERT_LE(strnlen(field, kReadingTextSize), kReadingTextSize - 1) << text;
        }
        ASSERT_EQ(state.lastSpeed, 7);
    }
}

}  // namespace
}  // namespace zephra
