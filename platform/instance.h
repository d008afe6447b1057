// One running copy of the program for each user and desktop session.
#pragma once

namespace zephra::platform {

// Claims the program for this user and display (Windows: this user's session) until the process
// ends. False when another living copy holds the claim; true when this process now holds it, or
// when the platform cannot tell (the copy then runs: two copies polling do less harm than none).
bool ClaimOnlyInstance();

}  // namespace zephra::platform
