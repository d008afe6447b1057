// The double's dialogs, registered with the shared dialog code before main. An object put into
// each test directly, so that its registration is never left out of the link.
#include "dialog_double.h"

namespace zephra::test::detail {

namespace {

platform::RegisteredDialogRunner<DoubleDialogs> registration;

}  // namespace

}  // namespace zephra::test::detail
