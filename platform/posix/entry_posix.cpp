// The process entry on Linux: the static objects are built by now; the class library does the rest.
#include "platform/afx.h"

int main(int argc, char** argv) {
    return zephra::platform::AfxWinMain(argc, argv);
}
