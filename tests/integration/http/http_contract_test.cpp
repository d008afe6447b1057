// The HTTP layer's contract, the same for both backends: each backend's test program builds this
// suite with its own station fixture (http_contract.h) and adds the cases only it can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "contract_checks.h"
#include "http_contract.h"
#include "platform/http.h"
#include "poll_request.h"

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::HeaderValue;
using test::HttpLayer;
using test::kPollFlags;
using test::LoggedRequest;
using test::PollRequest;

bool HasLine(const LoggedRequest& request, const std::string& line) {
    return std::find(request.headerLines.begin(), request.headerLines.end(), line) !=
           request.headerLines.end();
}

// Bytes that show where a cut fell.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

// Add-if-new: a name the request already carries is not added again. The session's agent is
// only a fallback for a request without a User-Agent of its own.
TEST_F(HttpLayer, HeadersAreAddedOnlyWhereNewAndTheAgentIsTheFallback) {
    auto connection = Connect(session_);
    const std::size_t before = Requests().size();
    std::string body;
    EXPECT_EQ(PollRequest(*connection, body), 200u);
    // The line after one left out still goes.
    EXPECT_EQ(
        PollRequest(*connection, body, "Accept: text/*\r\nAccept: text/html\r\nX-After: 1\r\n"),
        200u);
    // The block ends at a zero byte; a line without a name is refused, the others still go.
    auto request = connection->OpenRequest(kHttpVerbGet, "/WX/livedata.txt", kPollFlags);
    const std::string block = "X-Seen: 1\r\nno name here\r\nX-Also: 2\r\n\0X-Hidden: 3\r\n"s;
    EXPECT_FALSE(request->AddRequestHeaders(block, kHttpAddReqFlagAddIfNew));
    request->SendRequest();
    request->Close();

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), before + 3);
    const LoggedRequest& poll = requests[before];
    const LoggedRequest& twice = requests[before + 1];
    const LoggedRequest& cut = requests[before + 2];
    EXPECT_EQ(poll.requestLine, "GET /WX/livedata.txt HTTP/1.1");
    EXPECT_EQ(HeaderValue(poll, "Accept"), "text/*");
    EXPECT_TRUE(HasLine(poll, "Accept: text/*"));
    EXPECT_EQ(HeaderValue(poll, "User-Agent"), "") << "the empty value is sent as it is";
    for (const std::string& line : test::kPollLines) {
        EXPECT_TRUE(HasLine(poll, line)) << line;
    }
    EXPECT_EQ(HeaderValue(twice, "User-Agent"), "Zephra");
    EXPECT_TRUE(HasLine(twice, "User-Agent: Zephra"));
    EXPECT_EQ(HeaderValue(twice, "Accept"), "text/*");
    EXPECT_TRUE(HasLine(twice, "Accept: text/*"));
    EXPECT_FALSE(HasLine(twice, "Accept: text/html"));
    EXPECT_EQ(HeaderValue(twice, "X-After"), "1");
    EXPECT_EQ(std::count_if(twice.headerLines.begin(), twice.headerLines.end(),
                            [](const std::string& line) { return line.starts_with("Accept:"); }),
              1);
    EXPECT_EQ(cut.requestLine, "GET /WX/livedata.txt HTTP/1.1");
    EXPECT_EQ(HeaderValue(cut, "X-Seen"), "1");
    EXPECT_EQ(HeaderValue(cut, "X-Also"), "2");
    EXPECT_EQ(HeaderValue(cut, "X-Hidden"), std::nullopt);
    for (const auto& logged : {poll, twice}) {
        for (const auto& line : logged.headerLines) {
            EXPECT_FALSE(line.starts_with("If-"))
                << "a conditional request could get a cached body";
        }
    }
    EXPECT_EQ(poll.connection, twice.connection) << "the connection is kept";
}

struct AnswerCase {
    const char* name;
    std::string control;
    std::optional<std::size_t> bodyFile;  // the size of a body file to serve
    std::uint32_t status;
    std::size_t kept;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class HttpAnswers : public HttpLayer, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswers, StatusAndBodyAsTheServerSentThem) {
    const AnswerCase& c = GetParam();
    const std::string served = Pattern(c.bodyFile.value_or(0));
    Behave(c.control + (c.bodyFile ? station_->BodyFile(served) : ""));
    auto connection = Connect(session_);
    const std::size_t before = Requests().size();
    std::string body;
    EXPECT_EQ(PollRequest(*connection, body), c.status);
    EXPECT_EQ(body.size(), c.kept);
    if (c.bodyFile) {
        EXPECT_EQ(body, served.substr(0, c.kept));
    }
    EXPECT_EQ(Requests().size(), before + 1) << "a redirect is not followed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpAnswers,
    ::testing::Values(AnswerCase{"exactly_the_cap", "", 8191, 200, 8191},
                      AnswerCase{"longer_than_the_cap", "", 9000, 200, 8191},
                      AnswerCase{"much_longer", "", 100000, 200, 8191},
                      AnswerCase{"empty", "", 0, 200, 0},
                      AnswerCase{"slow_drip_inside_the_deadline", "drip-ms=10\n", 150, 200, 150},
                      AnswerCase{"unavailable", "status=503\n", std::nullopt, 503, 12},
                      AnswerCase{"redirect", "redirect=1\n", std::nullopt, 302, 33}),
    [](const auto& param) { return std::string(param.param.name); });

struct FailureCase {
    const char* name;
    std::optional<std::string> control;  // none: nothing listens
    std::uint32_t error;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class HttpFailures : public HttpLayer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailures, RaiseTheInternetErrorWithinTheDeadline) {
    const FailureCase& c = GetParam();
    Behave(c.control.value_or(""));
    CInternetSession session("Zephra", 1, kInternetOpenTypePreconfig, test::kFailureDeadline);
    auto connection =
        session.GetHttpConnection("127.0.0.1", c.control ? Port() : test::UnusedPort());
    ASSERT_NE(connection, nullptr) << "getting the connection does not contact the server";
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    const auto start = std::chrono::steady_clock::now();
    try {
        request->SendRequest();
        FAIL() << "no exception";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, c.error) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::kFailuresEndWithin);
    std::uint32_t status = 0;
    EXPECT_FALSE(request->QueryInfoStatusCode(status));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailures,
    ::testing::Values(FailureCase{"refused", std::nullopt, kErrorCannotConnect},
                      FailureCase{"reset", "reset=1\n", test::kResetError},
                      FailureCase{"silent", "delay-ms=10000\n", kErrorTimeout},
                      FailureCase{"slow_drip", "drip-ms=50\n", kErrorTimeout},
                      // Half a number could read as a whole one: a body cut short is no answer.
                      FailureCase{"body_short_of_its_length", "short-body=1\n",
                                  kErrorConnectionAborted}),
    [](const auto& param) { return std::string(param.param.name); });

class HttpLateAnswers : public HttpLayer,
                        public ::testing::WithParamInterface<test::LateAnswerCase> {};

// The default deadline is for the whole exchange, however long the server stayed silent first:
// a receive timeout that bounds one call only is not enough.
TEST_P(HttpLateAnswers, TheWholeExchangeHasThirtySeconds) {
    Behave("delay-ms=" + std::to_string(GetParam().delayMs) + "\n");
    auto connection = Connect(session_);
    test::ExpectLateAnswer(*connection, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpLateAnswers, ::testing::ValuesIn(test::kLateAnswers),
                         [](const auto& param) { return std::string(param.param.name); });

// The user-interface thread closes the session or the connection at shut-down: the running
// exchange ends at once, long before its own deadline, even where the backend's own call goes
// on blocking.
TEST_F(HttpLayer, CloseFromAnotherThreadEndsARunningExchange) {
    Behave("delay-ms=20000\n");
    test::ExpectCloseEndsARunningExchange("127.0.0.1", Port());
}

// The next poll uses the same connection while the call of an exchange that passed its deadline
// may still be blocked in the backend; when that call returns at last and lets go of its
// request, the newer exchanges must go on as if nothing happened.
TEST_F(HttpLayer, AnExchangePastItsDeadlineLeavesTheNextOnesAlone) {
    InternetTimeouts deadline;
    deadline.exchange = 1s;
    CInternetSession session("Zephra", 1, kInternetOpenTypePreconfig, deadline);
    auto connection = Connect(session);
    const std::size_t before = Requests().size();
    Behave("delay-ms=2500\n");
    auto late = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    try {
        late->SendRequest();
        FAIL() << "no exception";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, kErrorTimeout) << error.what();
    }
    late.reset();

    Behave("");
    std::string body;
    EXPECT_EQ(PollRequest(*connection, body), 200u) << "while the late call still blocks";
    EXPECT_TRUE(body.starts_with("[Time]\r\n")) << body;
    std::this_thread::sleep_for(2s);  // the late answer comes and its call lets go
    EXPECT_EQ(PollRequest(*connection, body), 200u);
    EXPECT_TRUE(body.starts_with("[Time]\r\n")) << body;
    EXPECT_EQ(Requests().size(), before + 3);
}

}  // namespace
}  // namespace zephra::platform
