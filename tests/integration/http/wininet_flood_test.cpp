// WinINet under Wine against a station that floods it with interim answers. WinINet's own call
// reads the flood for as long as it lasts; what we promise is that the caller's exchange ends by
// its deadline or at the Close(), whatever the call still does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "flood_checks.h"

namespace zephra::platform {
namespace {

class WinInetFloods : public ::testing::TestWithParam<test::FloodCase> {};

TEST_P(WinInetFloods, EndByTheDeadlineOrTheClose) {
    const char* port = std::getenv("ZEPHRA_STATION_PORT");
    const char* control = std::getenv("ZEPHRA_STATION_CONTROL");
    if (port == nullptr || control == nullptr) {
        GTEST_FAIL() << "run me through tests/integration/http/wine_http_test";
    }
    const test::FloodCase& c = GetParam();
    std::ofstream(control, std::ios::binary | std::ios::trunc)
        << "interim-flood=1\nflood-ms=" << c.floodMs << "\n";
    test::ExpectFloodEnds("127.0.0.1", static_cast<std::uint16_t>(std::atoi(port)), c);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinInetFloods, ::testing::ValuesIn(test::kFloods),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
