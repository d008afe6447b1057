/*
 * Checks that single clicks pair into double-clicks and that a double-click reported by the host
 * counts once. Each table row is a sequence of activations fed in order to a fresh pairing object,
 * and the calls that return true are added up and compared with the row's count. Click times are
 * computed, so no test sleeps.
 */
#include "platform/common/tray_clicks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;

// One activation as the host reports it: a click, or a double-click reported as such.
struct Activation {
    // Offset from the start of the case, not from the activation before: 0, 1000, 1200 means gaps
    // of 1000 and 200 ms.
    std::chrono::milliseconds at;
    bool doubleClick;
};

struct Case {
    const char* name;
    std::vector<Activation> activations;
    // Only the total is checked, not which activation fired.
    int expectedDoubleClicks;
};

class ClickPairingTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClickPairingTest, CountsDoubleClicks) {
    TrayClickPairing pairing(400ms);
    const auto start = TrayClickPairing::Clock::now();
    int doubleClicks = 0;
    for (const Activation& activation : GetParam().activations) {
        // OnDoubleClick takes no time, so the offset of a reported double-click only documents the
        // sequence.
        const bool fired = activation.doubleClick ? pairing.OnDoubleClick()
                                                  : pairing.OnClick(start + activation.at);
        doubleClicks += fired ? 1 : 0;
    }
    EXPECT_EQ(doubleClicks, GetParam().expectedDoubleClicks);
}

// Gaps of 400 and 401 ms pin the limit as inclusive. Names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ClickPairingTest,
    ::testing::Values(
        Case{"single_click_does_nothing", {{0ms, false}}, 0},
        Case{"two_clicks_within_the_interval", {{0ms, false}, {250ms, false}}, 1},
        Case{"two_clicks_at_the_interval", {{0ms, false}, {400ms, false}}, 1},
        Case{"two_clicks_too_far_apart", {{0ms, false}, {401ms, false}}, 0},
        Case{"three_quick_clicks_are_one_double_click",
             {{0ms, false}, {100ms, false}, {200ms, false}},
             1},
        Case{"four_quick_clicks_are_two",
             {{0ms, false}, {100ms, false}, {200ms, false}, {300ms, false}},
             2},
        Case{"slow_then_quick_pair", {{0ms, false}, {1000ms, false}, {1200ms, false}}, 1},
        // XEmbed: the press of a double-click comes as a click, then the double-click itself.
        Case{"xembed_double_click_counts_once", {{0ms, false}, {150ms, true}}, 1},
        Case{"xembed_click_after_double_click_does_not_pair_back",
             {{0ms, false}, {150ms, true}, {300ms, false}},
             1},
        Case{"xembed_two_double_clicks",
             {{0ms, false}, {150ms, true}, {600ms, false}, {700ms, true}},
             2}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
