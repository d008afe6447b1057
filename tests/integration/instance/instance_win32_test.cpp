// The one-copy claim on Windows: a named mutex of the session, so a second claim is refused
// while the first one's holder lives.
#include <gtest/gtest.h>

#include "platform/instance.h"

namespace zephra::platform {
namespace {

TEST(InstanceClaim, TheSecondClaimInTheSessionIsRefused) {
    EXPECT_TRUE(ClaimOnlyInstance());
    EXPECT_FALSE(ClaimOnlyInstance());
}

}  // namespace
}  // namespace zephra::platform
