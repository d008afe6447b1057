#include "flood_checks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/http.h"
#include "poll_request.h"

namespace zephra::test {

using namespace platform;
using namespace std::chrono_literals;

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

void ExpectFloodEnds(const std::string& host, std::uint16_t port, const FloodCase& c) {
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection(host, port);
    ASSERT_NE(connection, nullptr);
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    request->AddRequestHeaders(kPollHeaders, kHttpAddReqFlagAddIfNew);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> ended{false};
    std::chrono::steady_clock::duration took{};
    std::uint32_t error = 0;
    std::string what;
    std::thread exchange([&] {
        try {
            request->SendRequest();
        } catch (const CInternetException& e) {
            error = e.m_dwError;
            what = e.what();
        }
        took = std::chrono::steady_clock::now() - start;
        ended = true;
    });
    constexpr auto kCloseAt = 2s;
    bool endedBeforeTheClose = false;
    if (c.closeIt) {
        std::this_thread::sleep_for(kCloseAt);
        endedBeforeTheClose = ended.load();
        connection->Close();
    }
    exchange.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::cout << "[ flood    ] " << c.name << ": ended after " << ms << " ms with error " << error
              << (endedBeforeTheClose ? " before the Close()" : "") << " (" << what << ")\n";
    EXPECT_NE(error, 0u) << "a flood of interim answers is no answer";
    if (!c.closeIt) {
        EXPECT_LE(took, InternetTimeouts{}.exchange + 1500ms) << "it ends by the deadline";
        return;
    }
    // The flood may be over by itself before the Close() comes (a client that caps the interim
    // answers' bytes ends it early); if not, the Close() ends it.
    EXPECT_LE(took, kCloseAt + 1000ms) << "the Close() ends it at once";
    if (!endedBeforeTheClose) {
        EXPECT_EQ(error, kErrorOperationCancelled) << what;
    }
}

}  // namespace zephra::test
