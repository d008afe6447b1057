#include "contract_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "poll_request.h"

namespace zephra::test {

using namespace platform;
using namespace std::chrono_literals;

void PrintTo(const LateAnswerCase& c, std::ostream* out) {
    *out << c.name;
}

void ExpectLateAnswer(CHttpConnection& connection, const LateAnswerCase& c) {
    auto request = connection.OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    request->AddRequestHeaders(kPollHeaders, kHttpAddReqFlagAddIfNew);
    const auto start = std::chrono::steady_clock::now();
    if (c.kept) {
        request->SendRequest();
        std::uint32_t status = 0;
        ASSERT_TRUE(request->QueryInfoStatusCode(status));
        EXPECT_EQ(status, 200u);
        std::string buffer(kMaxBodyBytes, '\0');
        buffer.resize(request->Read(buffer.data(), kMaxBodyBytes));
        EXPECT_TRUE(buffer.starts_with("[Time]\r\n")) << buffer;
        EXPECT_NE(buffer.find("[Wind]\r\nCurrent="), std::string::npos) << buffer;
        return;
    }
    try {
        request->SendRequest();
        FAIL() << "no exception";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, kErrorTimeout) << error.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, InternetTimeouts{}.exchange);
    // At the deadline, give or take what a loaded machine adds, and so before the answer's start.
    EXPECT_LT(took, InternetTimeouts{}.exchange + 5s) << "it ended at the deadline";
    EXPECT_LT(took, std::chrono::milliseconds(c.delayMs));
}

void ExpectCloseEndsARunningExchange(const std::string& host, std::uint16_t port) {
    for (const bool closeSession : {false, true}) {
        SCOPED_TRACE(closeSession ? "session" : "connection");
        CInternetSession session("Zephra");
        auto connection = session.GetHttpConnection(host, port);
        ASSERT_NE(connection, nullptr);
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
        std::chrono::steady_clock::duration took{};
        std::uint32_t error = 0;
        std::thread exchange([&] {
            const auto start = std::chrono::steady_clock::now();
            try {
                request->SendRequest();
            } catch (const CInternetException& e) {
                error = e.m_dwError;
            }
            took = std::chrono::steady_clock::now() - start;
        });
        std::this_thread::sleep_for(300ms);
        if (closeSession) {
            session.Close();
            session.Close();  // a second close does nothing
            EXPECT_THROW(session.GetHttpConnection(host, port), CInternetException);
        } else {
            connection->Close();
        }
        exchange.join();
        EXPECT_EQ(error, kErrorOperationCancelled);
        EXPECT_LT(took, 1500ms);
        EXPECT_THROW(connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags),
                     CInternetException);
    }
}

}  // namespace zephra::test
