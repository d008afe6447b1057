// The Linux HTTP layer against a station that floods it with interim answers.
#include <gtest/gtest.h>

#include "flood_checks.h"
#include "station_process.h"

namespace zephra::platform {
namespace {

class HttpFloods : public ::testing::TestWithParam<test::FloodCase> {
  protected:
    void SetUp() override { test::UseNoProxy(); }

    test::TempFolder folder_;
};

TEST_P(HttpFloods, EndByTheDeadlineOrTheClose) {
    const test::FloodCase& c = GetParam();
    test::StationProcess station(folder_.Path(),
                                 {"--interim-flood", "--flood-ms", std::to_string(c.floodMs)});
    test::ExpectFloodEnds("127.0.0.1", station.Port(), c);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpFloods, ::testing::ValuesIn(test::kFloods),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
