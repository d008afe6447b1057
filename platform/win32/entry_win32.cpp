// The process entry on Windows: the static objects are built by now; the class library does the
// rest. The command line is not examined.
#include <cstdlib>

#include "platform/afx.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    return zephra::platform::AfxWinMain(__argc, __argv);
}
