// The Linux HTTP layer against the station simulator on loopback.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "contract_checks.h"
#include "platform/http.h"
#include "poll_request.h"
#include "station_process.h"

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;
using test::StationProcess;

using test::kPollFlags;
using test::PollRequest;

// The fixture outlives the locals of a test body, so a station or connection made there is gone
// before the session ends and the folder with the station's log is removed.
class HttpLayer : public ::testing::Test {
  protected:
    // Proxy variables inherited from the shell could send the loopback requests elsewhere.
    void SetUp() override { test::UseNoProxy(); }

    test::TempFolder m_folder;
    CInternetSession m_session{"Zephra"};
};

// Compares the whole line, so letter case and blanks count; a header spelled differently is not
// found.
bool HasLine(const test::LoggedRequest& request, const std::string& line) {
    return std::find(request.headerLines.begin(), request.headerLines.end(), line) !=
           request.headerLines.end();
}

// Add-if-new: a name the request already carries is not added again. The session's agent is
// only a fallback for a request without a User-Agent of its own.
TEST_F(HttpLayer, HeadersAreAddedOnlyWhereNewAndTheAgentIsTheFallback) {
    StationProcess station(m_folder.Path(), {"--speed", "9"});
    auto connection = m_session.GetHttpConnection("127.0.0.1", station.Port());
    ASSERT_NE(connection, nullptr);
    std::string body;
    // The default headers carry a User-Agent with an empty value, which counts as present and
    // keeps the session's agent out. The next call replaces those headers with two Accept lines
    // and no User-Agent, so there the first Accept wins and "Zephra" is filled in.
    EXPECT_EQ(PollRequest(*connection, body), 200u);
    EXPECT_EQ(PollRequest(*connection, body, "Accept: text/*\r\nAccept: text/html\r\n"), 200u);

    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET /WX/livedata.txt HTTP/1.1");
    EXPECT_TRUE(HasLine(requests[0], "User-Agent:")) << "the empty value is sent as it is";
    EXPECT_TRUE(HasLine(requests[0], "Accept: text/*"));
    EXPECT_TRUE(HasLine(requests[0], "Cache-Control: no-cache"));
    EXPECT_TRUE(HasLine(requests[0], "Pragma: no-cache"));
    EXPECT_TRUE(HasLine(requests[1], "User-Agent: Zephra"));
    EXPECT_TRUE(HasLine(requests[1], "Accept: text/*"));
    EXPECT_FALSE(HasLine(requests[1], "Accept: text/html"));
    for (const auto& request : requests) {
        for (const auto& line : request.headerLines) {
            // rfind with position 0 only tests the start of the line: it gives 0 for a line
            // beginning with "If-" and npos for others.
            EXPECT_NE(line.rfind("If-", 0), 0u) << "a conditional request could get a cached body";
        }
    }
    // PollRequest closes each request but leaves the connection object open, so the second request
    // can go out on the same socket.
    EXPECT_EQ(requests[0].connection, requests[1].connection) << "the connection is kept";
}

// One scripted answer and what PollRequest must make of it. bodySize is the size kept after the
// cap, not the size sent: 100000 bytes sent still give 8191.
struct BodyCase {
    const char* name;
    std::vector<std::string> options;
    std::uint32_t status;
    std::size_t bodySize;
};

void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << c.name;
}

class HttpAnswers : public HttpLayer, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HttpAnswers, StatusAndBodyAsTheServerSentThem) {
    const BodyCase& c = GetParam();
    StationProcess station(m_folder.Path(), c.options);
    auto connection = m_session.GetHttpConnection("127.0.0.1", station.Port());
    std::string body;
    EXPECT_EQ(PollRequest(*connection, body), c.status);
    EXPECT_EQ(body.size(), c.bodySize);
    EXPECT_EQ(station.Requests().size(), 1u) << "a redirect is not followed";
}

// Bodies of 8191, 9000 and 100000 bytes all yield 8191, and PollRequest's second read must find
// nothing, so the excess is dropped and not left for a later read. The 503 and 302 cases show that
// such a status is an ordinary answer with a body, not an exception. The names become part of the
// test names, so they may hold only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpAnswers,
    ::testing::Values(BodyCase{"exactly_the_cap", {"--body-size", "8191"}, 200, 8191},
                      BodyCase{"longer_than_the_cap", {"--body-size", "9000"}, 200, 8191},
                      BodyCase{"much_longer", {"--body-size", "100000"}, 200, 8191},
                      BodyCase{"empty", {"--empty-body"}, 200, 0},
                      BodyCase{"unavailable", {"--status", "503"}, 503, 12},
                      BodyCase{"redirect", {"--redirect"}, 302, 33}),
    [](const auto& param) { return std::string(param.param.name); });

struct FailureCase {
    const char* name;
    std::vector<std::string> options;  // empty: nothing listens
    std::uint32_t error;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// Not built on HttpLayer, because each test needs a session with short deadlines of its own; the
// test body therefore clears the proxy variables itself.
class HttpFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HttpFailures, RaiseTheInternetErrorWithinTheDeadline) {
    test::UseNoProxy();
    const FailureCase& c = GetParam();
    test::TempFolder folder;
    std::unique_ptr<StationProcess> station;
    // Stays in use only for the case without options, where the connect must be refused; otherwise
    // the station's own port replaces it.
    std::uint16_t port = test::UnusedPort();
    if (!c.options.empty()) {
        station = std::make_unique<StationProcess>(folder.Path(), c.options);
        port = station->Port();
    }
    // The silent station waits 10000 ms, so the 700 ms for the exchange run out first. The
    // slow_drip case must time out too although its 50 ms setting is far below 700 ms: the limit
    // is on the whole exchange, and arriving data does not extend it.
    InternetTimeouts deadline;
    deadline.connect = 500ms;
    deadline.exchange = 700ms;
    CInternetSession session("Zephra", 1, kInternetOpenTypePreconfig, deadline);
    auto connection = session.GetHttpConnection("127.0.0.1", port);
    ASSERT_NE(connection, nullptr) << "getting the connection does not contact the server";
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    const auto start = std::chrono::steady_clock::now();
    try {
        request->SendRequest();
        // FAIL returns from the test, so the checks below run only after an exception was caught.
        FAIL() << "no exception";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, c.error) << error.what();
    }
    // Leaves slack above the 700 ms deadline, yet is short enough to catch a wait for the silent
    // station's answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    std::uint32_t status = 0;
    // A request that failed has no status to report, even after SendRequest has returned by
    // exception.
    EXPECT_FALSE(request->QueryInfoStatusCode(status));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailures,
    ::testing::Values(FailureCase{"refused", {}, kErrorCannotConnect},
                      FailureCase{"reset", {"--reset"}, kErrorConnectionReset},
                      FailureCase{"silent", {"--delay-ms", "10000"}, kErrorTimeout},
                      FailureCase{"slow_drip", {"--drip-ms", "50"}, kErrorTimeout}),
    [](const auto& param) { return std::string(param.param.name); });

class HttpLateAnswers : public HttpLayer,
                        public ::testing::WithParamInterface<test::LateAnswerCase> {};

// The default deadline is for the whole exchange, however long the server stayed silent first.
TEST_P(HttpLateAnswers, TheWholeExchangeHasThirtySeconds) {
    StationProcess station(m_folder.Path(), {"--delay-ms", std::to_string(GetParam().delayMs)});
    auto connection = m_session.GetHttpConnection("127.0.0.1", station.Port());
    test::ExpectLateAnswer(*connection, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpLateAnswers, ::testing::ValuesIn(test::kLateAnswers),
                         [](const auto& param) { return std::string(param.param.name); });

// Closing the session or the connection from another thread ends a running exchange at once,
// long before its own deadline.
TEST_F(HttpLayer, CloseFromAnotherThreadEndsARunningExchange) {
    // The 20 s delay is below the default thirty seconds for an exchange, so without the close the
    // exchange would run until the station answers.
    StationProcess station(m_folder.Path(), {"--delay-ms", "20000"});
    test::ExpectCloseEndsARunningExchange("127.0.0.1", station.Port());
}

// In a network and mount namespace of its own, a name server on loopback that never answers:
// the lookup of the data server hangs. Exit codes: 0 passed, 1 failed, 2 cannot be arranged.
int ExchangeWithAHangingLookup(const std::filesystem::path& folder, bool closeIt) {
    // Must run in a process of its own, since unshare changes the caller's namespaces. Making all
    // mounts private first keeps the later bind mount from spreading to the namespace outside.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return 2;
    }
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    // A new network namespace starts with its loopback interface down. The flags are read first so
    // that setting IFF_UP keeps the others; the socket serves only as a handle for ioctl.
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    if (ioctl(control, SIOCGIFFLAGS, &loopback) != 0) {
        return 2;
    }
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    const auto resolvConf = folder / "resolv.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is mounted over /etc/resolv.conf. Two tries of 5 s each make a lookup left to the
    // resolver run well past the 1500 ms allowed below.
    std::ofstream(resolvConf) << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    if (ioctl(control, SIOCSIFFLAGS, &loopback) != 0 ||
        mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return 2;
    }
    // Bound but never read: queries are swallowed and the resolver waits. With no socket on the
    // port, the kernel would report it unreachable and the lookup could fail at once instead of
    // hanging.
    const int nameServer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(nameServer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return 2;
    }

    InternetTimeouts deadline;
    deadline.exchange = 700ms;
    // Created after unshare, so threads started from here on inherit the new namespaces.
    CInternetSession session("Zephra", 1, kInternetOpenTypeDirect, deadline);
    auto connection = session.GetHttpConnection("station.zephra.test", 0);
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    // The 200 ms let SendRequest get into the lookup before the close. In the deadline case the
    // thread ends at once, but it still has to be joined.
    std::thread closer([&] {
        if (closeIt) {
            std::this_thread::sleep_for(200ms);
            connection->Close();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    bool raised = false;
    try {
        request->SendRequest();
    } catch (const CInternetException&) {
        raised = true;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    closer.join();
    // The exchange should end near 200 ms when closed or 700 ms by deadline. The result goes out
    // through stderr and the exit code, as a gtest failure recorded in this child would not reach
    // the parent.
    if (!raised || took > 1500ms) {
        std::fprintf(stderr, "raised %d after %lld ms\n", raised ? 1 : 0,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        return 1;
    }
    return 0;
}

// A name lookup that hangs holds neither a closed exchange nor one past its deadline: shut-down
// would otherwise wait for the resolver to give up.
TEST_F(HttpLayer, AHangingNameLookupEndsWithCloseOrTheDeadline) {
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "deadline");
        // The child takes the namespaces and the mount with it when it ends, so each round starts
        // from the unchanged system.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit skips destructors and exit handlers; otherwise the child's copy of the fixture
            // would delete the folder the parent still uses, and gtest would carry on in two
            // processes.
            _exit(ExchangeWithAHangingLookup(m_folder.Path(), closeIt));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // False when a signal killed the child; only after a normal exit does WEXITSTATUS mean
        // anything.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) {
            // Returns from the whole test, so the second round is not tried either.
            GTEST_SKIP() << "needs network and mount namespaces";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace zephra::platform
