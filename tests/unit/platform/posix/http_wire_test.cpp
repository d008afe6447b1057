// The answer reader's limits, fed bytes directly.
#include "platform/posix/http_wire.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/http.h"

namespace zephra::platform::http_wire {
namespace {

std::string InterimAnswer(int number) {
    std::string answer = "HTTP/1.1 100 Continue\r\n";
    for (int line = 0; line < 16; ++line) {
        answer += "X-" + std::to_string(line) + ": " + std::to_string(number) + "\r\n";
    }
    return answer + "\r\n";
}

// Each interim answer is short, but together they are a head without end: their bytes count
// toward the one limit of the head, so that they cannot go on for ever.
TEST(AnswerReader, InterimAnswersCountTowardTheHeadsLimit) {
    AnswerReader reader(kMaxBodyBytes);
    std::size_t fed = 0;
    try {
        for (int number = 0; fed < 4u << 20; ++number) {
            const std::string answer = InterimAnswer(number);
            ASSERT_FALSE(reader.Feed(answer));
            fed += answer.size();
        }
        FAIL() << "4 MiB of interim answers taken";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, kErrorInvalidServerResponse) << error.what();
    }
    EXPECT_LE(fed, (1u << 20) + 1024);
}

// A few interim answers, as real servers send them, are passed over.
TEST(AnswerReader, AFewInterimAnswersArePassedOver) {
    AnswerReader reader(kMaxBodyBytes);
    std::string bytes;
    for (int number = 0; number < 100; ++number) {
        bytes += InterimAnswer(number);
    }
    bytes += "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n";
    bytes += "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    EXPECT_TRUE(reader.Feed(bytes));
    EXPECT_EQ(reader.Status(), 200u);
    EXPECT_EQ(reader.Body(), "ok");
}

}  // namespace
}  // namespace zephra::platform::http_wire
