// The Qt backend's dialogs, registered with the shared dialog code before main. An object put
// into each program directly, so that its registration is never left out of the link.
#include "platform/qt/dialog_qt.h"

namespace zephra::platform::qt {

namespace {

RegisteredDialogRunner<QtDialogs> registration;

}  // namespace

}  // namespace zephra::platform::qt
