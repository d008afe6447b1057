// The Win32 backend's dialogs, registered with the shared dialog code before main. An object put
// into each program directly, so that its registration is never left out of the link.
#include "platform/win32/win32_backend.h"

namespace zephra::platform::win32 {

namespace {

RegisteredDialogRunner<Win32Dialogs> registration;

}  // namespace

}  // namespace zephra::platform::win32
