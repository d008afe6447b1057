/*
 * Scans the arguments once, left to right, and hands the finished reply to the caller, which
 * prints it; nothing here writes output or keeps state.
 */
#include "platform/posix/command_line.h"

namespace zephra::platform {

namespace {

constexpr std::string_view kUsage =
    "Usage: zephra [--help | --version]\n"
    "Shows the wind speed at the lake in the system tray, with the direction and the gusts\n"
    "in its tooltip; its menu holds About, Options, the station's wind page and Exit.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Any other argument is ignored. It needs a desktop session (DISPLAY or WAYLAND_DISPLAY)\n"
    "with a system tray; see zephra(1).\n";

}  // namespace

std::optional<std::string> CommandLineReply(int argc, const char* const* argv,
                                            std::string_view version) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        // Nothing after "--" is looked at: "zephra -- --help" gets no reply, while "zephra foo
        // --version" does, since an unknown word is just passed over. Only whole words match, so
        // "--help=x" is ignored too.
        if (argument == "--") {
            break;
        }
        if (argument == "--help") {
            return std::string(kUsage);
        }
        if (argument == "--version") {
            return "zephra " + std::string(version) + "\n";
        }
    }
    return std::nullopt;
}

}  // namespace zephra::platform
