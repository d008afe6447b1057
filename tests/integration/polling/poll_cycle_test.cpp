// The poll cycle against the station simulator on loopback: one poll per outcome, the bytes
// kept, the request sent, the order of polls and shut-down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/monitor_state.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "polling/poll_cycle.h"
#include "recording_doubles.h"
#include "station_process.h"

namespace zephra {
namespace {

using namespace std::chrono_literals;
using test::StationProcess;

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

platform::InternetTimeouts ShortDeadline() {
    platform::InternetTimeouts deadline;
    deadline.connect = 1s;
    deadline.exchange = 1s;
    return deadline;
}

class PollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UseNoProxy();
        setenv("XDG_CACHE_HOME", (folder_.Path() / "cache").c_str(), 1);
        scratch_ = platform::ScratchFilePath();
        // An earlier reading, moved aside never.
        WindState& state = records_.state;
        state.speed = 12;
        state.lastSpeed = -1;
        state.gust = 14;
        state.peakGust = 18;
        StoreReadingText(state.direction, "N");
        StoreReadingText(state.date, "01/02/03");
        StoreReadingText(state.time, "04:05");
        StoreReadingText(state.peakGustTime, "03:00");
    }

    std::unique_ptr<PollCycle> MakeCycle(std::uint16_t port) {
        return std::make_unique<PollCycle>(records_, session_, timers_, alerts_, scratch_,
                                           "127.0.0.1", port);
    }

    // One whole poll: open, poll, wait for its last step, close. timeout: how long its exchange
    // may take before the poll counts as hung.
    void PollOnceOn(std::uint16_t port, platform::CInternetSession& session,
                    std::chrono::milliseconds timeout = 10s) {
        PollCycle cycle(records_, session, timers_, alerts_, scratch_, "127.0.0.1", port);
        ASSERT_TRUE(cycle.OpenConnection());
        cycle.StartPoll();
        ASSERT_TRUE(timers_.WaitForSet(1, timeout)) << "the poll did not end";
        cycle.CloseConnection();
    }
    void PollOnceOn(std::uint16_t port) { PollOnceOn(port, session_); }

    test::TempFolder folder_;
    std::filesystem::path scratch_;
    MonitorRecords records_;
    platform::CInternetSession session_{"Zephra", 1, platform::kInternetOpenTypePreconfig,
                                        ShortDeadline()};
    test::RecordingTimers timers_;
    test::RecordingAlerts alerts_;
};

// What a poll leaves of the reading held before it.
enum class Reading {
    kept,
    taken,          // the texts are this poll's
    takenUpToZero,  // this poll's, as far as a zero byte in the body
};

// What the scratch file holds after the poll.
enum class Scratch {
    kept,          // the previous body
    reading,       // the station's reading
    first8191,     // the first 8191 bytes of a longer body
    zeroAtOffset,  // the reading as received, with a zero byte at kZeroOffset
};

// Just after the "Current=9" line of the station's reading.
constexpr std::size_t kZeroOffset = 54;

enum class Ends {
    byItself,
    atTheDeadline,  // an answer that never ends meets the product's own 30 s deadline
};

struct Outcome {
    const char* name;
    std::vector<std::string> station;  // empty: nothing listens
    std::int32_t speed;
    std::int32_t lastSpeed;
    Reading reading;
    Scratch scratch;
    int icon;  // what the tray is given
    Ends ends = Ends::byItself;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.name;
}

class PollOutcomes : public PollTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(PollOutcomes, StateScratchFileAndNextPoll) {
    const Outcome& c = GetParam();
    std::filesystem::create_directories(scratch_.parent_path());
    WriteFile(scratch_, "previous body");
    std::unique_ptr<StationProcess> station;
    std::uint16_t port = test::UnusedPort();
    if (!c.station.empty()) {
        station = std::make_unique<StationProcess>(folder_.Path(), c.station);
        port = station->Port();
    }
    const platform::InternetTimeouts product;
    platform::CInternetSession session("Zephra", 1, platform::kInternetOpenTypePreconfig,
                                       c.ends == Ends::atTheDeadline ? product : ShortDeadline());
    const auto start = std::chrono::steady_clock::now();

    PollOnceOn(port, session, product.exchange + 10s);

    if (c.ends == Ends::atTheDeadline) {
        // Not sooner: nothing but the deadline ends such an answer. (The backend's clock may
        // start a hair before ours.)
        EXPECT_GT(std::chrono::steady_clock::now() - start, product.exchange - 1s);
    }
    const WindState& state = records_.state;
    EXPECT_EQ(state.speed, c.speed);
    EXPECT_EQ(state.lastSpeed, c.lastSpeed);
    switch (c.reading) {
        case Reading::kept:
            EXPECT_STREQ(state.direction, "N");
            EXPECT_STREQ(state.date, "01/02/03");
            EXPECT_STREQ(state.time, "04:05");
            EXPECT_STREQ(state.peakGustTime, "03:00");
            EXPECT_EQ(state.gust, 14);
            EXPECT_EQ(state.peakGust, 18);
            break;
        case Reading::taken:
            EXPECT_STRNE(state.direction, "N");
            EXPECT_STRNE(state.date, "01/02/03");
            EXPECT_GT(state.gust, 9);
            break;
        case Reading::takenUpToZero:
            // The date, time and speed come before the zero; what follows it is not there.
            EXPECT_STRNE(state.date, "01/02/03");
            EXPECT_STRNE(state.time, "04:05");
            EXPECT_STREQ(state.direction, "");
            EXPECT_STREQ(state.peakGustTime, "");
            EXPECT_EQ(state.gust, -1);
            EXPECT_EQ(state.peakGust, -1);
            break;
    }
    const std::string scratch = FileBytes(scratch_);
    switch (c.scratch) {
        case Scratch::kept:
            EXPECT_EQ(scratch, "previous body");
            break;
        case Scratch::reading:
            EXPECT_NE(scratch.find("Current=9\r\n"), std::string::npos) << scratch;
            break;
        case Scratch::first8191:
            EXPECT_EQ(scratch.size(), 8191u);
            EXPECT_TRUE(scratch.starts_with("[Time]\r\n")) << scratch.substr(0, 100);
            EXPECT_NE(scratch.find("Current=9\r\n"), std::string::npos) << scratch.substr(0, 200);
            break;
        case Scratch::zeroAtOffset:
            ASSERT_GT(scratch.size(), kZeroOffset);
            EXPECT_EQ(scratch.find('\0'), kZeroOffset);
            EXPECT_TRUE(scratch.substr(0, kZeroOffset).ends_with("Current=9\r\n"));
            EXPECT_TRUE(scratch.substr(kZeroOffset + 1).starts_with("wind direction="));
            EXPECT_NE(scratch.find("time high="), std::string::npos);
            break;
    }
    // The alert rules run after every poll, and every icon they give the tray is this one.
    const std::vector<int> icons = alerts_.Icons();
    EXPECT_FALSE(icons.empty());
    EXPECT_EQ(icons, std::vector<int>(icons.size(), c.icon));
    using Arm = std::pair<unsigned, unsigned>;
    EXPECT_EQ(timers_.Set(), (std::vector<Arm>{{0u, 120000u}}));
}

constexpr int kNine = 118, kTwelve = 121, kQuestionMark = 132;

// A failure of the HTTP layer: the speed -1 and all else as it was, lastSpeed -1 included.
Outcome HttpFailure(const char* name, std::vector<std::string> station,
                    Ends ends = Ends::byItself) {
    return {name, std::move(station), -1, -1, Reading::kept, Scratch::kept, kQuestionMark, ends};
}

// An answer other than 200: the earlier reading of 12 stays on show.
Outcome Unchanged(const char* name, std::vector<std::string> station) {
    return {name, std::move(station), 12, -1, Reading::kept, Scratch::kept, kTwelve};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PollOutcomes,
    ::testing::Values(
        Outcome{"fresh", {"--speed", "9"}, 9, -1, Reading::taken, Scratch::reading, kNine},
        Outcome{"stale",
                {"--speed", "9", "--stale-minutes", "30"},
                -1,
                9,
                Reading::taken,
                Scratch::reading,
                kQuestionMark},
        Outcome{
            "empty_body", {"--empty-body"}, -1, 12, Reading::kept, Scratch::kept, kQuestionMark},
        Outcome{"zero_led_body",
                {"--zero-led-body", "--speed", "9"},
                -1,
                12,
                Reading::kept,
                Scratch::kept,
                kQuestionMark},
        Outcome{"zero_byte_in_mid_body",
                {"--zero-byte-at", std::to_string(kZeroOffset), "--speed", "9"},
                9,
                -1,
                Reading::takenUpToZero,
                Scratch::zeroAtOffset,
                kNine},
        Outcome{"body_of_10_mb_is_cut",
                {"--body-size", "10485760", "--speed", "9"},
                9,
                -1,
                Reading::taken,
                Scratch::first8191,
                kNine},
        Outcome{"endless_chunked_body_is_cut",
                {"--endless-chunks", "--speed", "9"},
                9,
                -1,
                Reading::taken,
                Scratch::first8191,
                kNine},
        Unchanged("status_503", {"--status", "503"}),
        Unchanged("redirect_not_followed", {"--redirect", "--speed", "9"}),
        Unchanged("redirect_loop", {"--redirect-loop", "--speed", "9"}),
        HttpFailure("connection_refused", {}), HttpFailure("connection_reset", {"--reset"}),
        HttpFailure("silent_server_hits_the_deadline", {"--delay-ms", "10000"}),
        // Cut short, the body could hold half a number: no reading is better than a wrong one.
        HttpFailure("content_length_beyond_the_body", {"--short-body", "--speed", "9"}),
        HttpFailure("no_status_line", {"--no-status-line", "--speed", "9"}),
        HttpFailure("never_answers", {"--never-answer"}, Ends::atTheDeadline),
        HttpFailure("endless_header_lines", {"--endless-headers"}, Ends::atTheDeadline),
        HttpFailure("endless_100_continue", {"--continue-loop"}, Ends::atTheDeadline)),
    [](const auto& param) { return std::string(param.param.name); });

// A reading whose time the check ignores, followed by a comment line up to size bytes.
std::string BodyOfSize(std::size_t size) {
    std::string body =
        "[Time]\r\nDate=01/02/03\r\nTime=04:05\r\n[Wind]\r\nCurrent=9\r\nwind direction=SW\r\n"
        "[Gust]\r\ncurrent=11\r\nhigh=15\r\ntime high=03:30\r\n";
    if (size > body.size() + 4) {
        body += "; " + std::string(size - body.size() - 4, 'x') + "\r\n";
    }
    return body;
}

class ScratchBytes : public PollTest, public ::testing::WithParamInterface<std::size_t> {};

// The scratch file holds exactly the bytes of the one read: all of a body up to 8191 bytes,
// the first 8191 of a longer one.
TEST_P(ScratchBytes, HoldExactlyTheBytesRead) {
    const std::string body = BodyOfSize(GetParam());
    const auto bodyFile = folder_.Path() / "body.txt";
    WriteFile(bodyFile, body);
    StationProcess station(folder_.Path(), {"--body-file", bodyFile.string()});
    records_.settings.CheckOldData = 0;

    PollOnceOn(station.Port());

    EXPECT_EQ(FileBytes(scratch_), body.substr(0, 8191));
    EXPECT_EQ(records_.state.speed, 9);
    EXPECT_STREQ(records_.state.direction, "SW");
    EXPECT_EQ(records_.state.peakGust, 15);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScratchBytes, ::testing::Values(120, 8191, 8192, 9000));

// The values come from the body this poll received, also when its copy cannot be written.
TEST_F(PollTest, AnUnwritableScratchFileDoesNotCostTheReading) {
    StationProcess station(folder_.Path(), {"--speed", "9"});
    WriteFile(folder_.Path() / "blocker", "a file where the folder should be");
    scratch_ = folder_.Path() / "blocker" / "windlog.ini";

    PollOnceOn(station.Port());

    EXPECT_EQ(records_.state.speed, 9);
    EXPECT_EQ(records_.state.lastSpeed, -1);
    EXPECT_FALSE(std::filesystem::exists(scratch_));
}

// The folder is made when a write finds it missing, also when it went away between two polls.
TEST_F(PollTest, TheScratchFilesFolderIsMadeAgainWhenItWentAway) {
    StationProcess station(folder_.Path(), {"--speed", "9"});
    const std::filesystem::path folder = folder_.Path() / "gone";
    scratch_ = folder / "deeper" / "windlog.ini";
    PollCycle cycle(records_, session_, timers_, alerts_, scratch_, "127.0.0.1", station.Port());
    ASSERT_TRUE(cycle.OpenConnection());
    for (std::size_t poll = 1; poll <= 2; ++poll) {
        std::filesystem::remove_all(folder);
        cycle.StartPoll();
        ASSERT_TRUE(timers_.WaitForSet(poll)) << "poll " << poll << " did not end";
        EXPECT_NE(FileBytes(scratch_).find("Current=9"), std::string::npos) << "poll " << poll;
        const auto entries =
            std::distance(std::filesystem::directory_iterator(scratch_.parent_path()),
                          std::filesystem::directory_iterator());
        EXPECT_EQ(entries, 1) << "a temporary was left behind";
    }
    cycle.CloseConnection();
}

TEST_F(PollTest, TheServerReceivesTheTwoAddedHeadersAndAnEmptyUserAgent) {
    StationProcess station(folder_.Path(), {"--speed", "9"});
    PollOnceOn(station.Port());

    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /WX/livedata.txt HTTP/1.1");
    const auto& lines = requests[0].headerLines;
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("Accept: text/*"));
    EXPECT_TRUE(has("User-Agent:"));
    EXPECT_TRUE(has("Host: 127.0.0.1:" + std::to_string(station.Port())));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Zephra"), std::string::npos) << line;
        EXPECT_NE(line.rfind("If-", 0), 0u) << line;
    }
}

// An options poll asked for during the 500 ms wait of a running poll waits for it; more asks
// merge into the waiting poll. Each poll arms PollTimer at its end, on the one connection.
TEST_F(PollTest, APollAskedForWhileOneRunsWaitsForIt) {
    StationProcess station(folder_.Path(), {"--speed", "9", "--delay-ms", "200"});
    auto cycle = MakeCycle(station.Port());
    ASSERT_TRUE(cycle->OpenConnection());
    cycle->StartPoll();
    ASSERT_TRUE(station.WaitForRequests(1));
    std::this_thread::sleep_for(300ms);  // answered; the first poll is in its wait now
    cycle->StartPoll();
    cycle->StartPoll();
    cycle->StartPoll();
    ASSERT_TRUE(timers_.WaitForSet(2));
    std::this_thread::sleep_for(900ms);  // room for a third poll that must not come

    using Arm = std::pair<unsigned, unsigned>;
    EXPECT_EQ(timers_.Set(), (std::vector<Arm>{{0u, 120000u}, {0u, 120000u}}));
    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].active, 1);
    EXPECT_EQ(requests[1].active, 1);
    EXPECT_GE(requests[1].atMs - requests[0].atMs, 700) << "after the first poll's answer and wait";
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    cycle->CloseConnection();
}

struct ShutDown {
    const char* name;
    std::vector<std::string> station;
    std::chrono::milliseconds after;  // after the request arrived
};

void PrintTo(const ShutDown& c, std::ostream* out) {
    *out << c.name;
}

class PollShutDown : public PollTest, public ::testing::WithParamInterface<ShutDown> {};

// Closing stops a running poll at once, with the product's deadlines, and the poll then gives
// up its remaining steps: no state change, no alert, no timer. Later asks start nothing.
TEST_P(PollShutDown, StopsTheRunningPollPromptly) {
    const ShutDown& c = GetParam();
    StationProcess station(folder_.Path(), c.station);
    platform::CInternetSession session("Zephra");
    auto cycle = std::make_unique<PollCycle>(records_, session, timers_, alerts_, scratch_,
                                             "127.0.0.1", station.Port());
    ASSERT_TRUE(cycle->OpenConnection());
    cycle->StartPoll();
    ASSERT_TRUE(station.WaitForRequests(1));
    std::this_thread::sleep_for(c.after);

    const auto start = std::chrono::steady_clock::now();
    cycle->CloseConnection();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);

    cycle->StartPoll();
    // Gone, the cycle has awaited its workers: whatever the ask started has run to its end.
    cycle.reset();
    EXPECT_EQ(station.Requests().size(), 1u);
    EXPECT_TRUE(timers_.Set().empty());
    EXPECT_TRUE(alerts_.Icons().empty());
    EXPECT_EQ(records_.state.speed, 12);
    EXPECT_FALSE(std::filesystem::exists(scratch_));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PollShutDown,
    ::testing::Values(ShutDown{"during_the_wait", {"--speed", "9"}, 150ms},
                      ShutDown{"during_a_silent_exchange", {"--delay-ms", "20000"}, 100ms}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra
