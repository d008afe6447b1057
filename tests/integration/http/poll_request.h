// One request made as the poll makes it, for the tests of both HTTP backends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace zephra::test {

inline constexpr std::uint32_t kPollFlags = platform::kInternetFlagReload |
                                            platform::kInternetFlagExistingConnect |
                                            platform::kInternetFlagNoAutoRedirect;
inline constexpr std::string_view kPollHeaders = "Accept: text/*\r\nUser-Agent: \r\n";

// Returns the status and fills body with what one read of kMaxBodyBytes gave; a second read
// must give nothing.
std::uint32_t PollRequest(platform::CHttpConnection& connection, std::string& body,
                          std::string_view headers = kPollHeaders);

}  // namespace zephra::test
