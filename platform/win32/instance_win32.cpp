// The claim is a named mutex in the session's own namespace; the system closes it when the
// process ends, however it ends.
#include "platform/instance.h"
#include "platform/win_types.h"

namespace zephra::platform {

bool ClaimOnlyInstance() {
    // Held for the rest of the process.
    HANDLE claim = ::CreateMutexA(nullptr, FALSE, "Local\\Tollaby Software Zephra");
    if (claim == nullptr) {
        return true;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        return false;
    }
    return true;
}

}  // namespace zephra::platform
