/*
 * Runs one GET from opening to closing on a connection that the caller keeps, so successive calls
 * can share it; an exception from SendRequest passes through to the caller.
 */
#include "poll_request.h"

#include <gtest/gtest.h>

namespace zephra::test {

std::uint32_t PollRequest(platform::CHttpConnection& connection, std::string& body,
                          std::string_view headers) {
    using namespace platform;
    auto request = connection.OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    request->AddRequestHeaders(headers, kHttpAddReqFlagAddIfNew);
    request->SendRequest();
    std::uint32_t status = 0;
    EXPECT_TRUE(request->QueryInfoStatusCode(status));
    std::string buffer(kMaxBodyBytes + 1, '\0');
    // Takes exactly the number of bytes read, so the buffer's zero filling never ends up in body.
    body.assign(buffer.data(), request->Read(buffer.data(), kMaxBodyBytes));
    const std::size_t more = request->Read(buffer.data(), kMaxBodyBytes);
    EXPECT_EQ(more, 0u) << "one read holds all that is kept";
    request->Close();
    return status;
}

}  // namespace zephra::test
