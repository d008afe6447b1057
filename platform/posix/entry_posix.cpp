// The process entry on Linux: the static objects are built by now; --help and --version are
// answered without a display, and the class library does the rest.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/afx.h"
#include "platform/posix/command_line.h"

int main(int argc, char** argv) {
    if (const std::optional<std::string> reply =
            zephra::platform::CommandLineReply(argc, argv, ZEPHRA_VERSION)) {
        // A reply that could not be written (a closed or full output) is a failure.
        return std::fputs(reply->c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    return zephra::platform::AfxWinMain(argc, argv);
}
