// The two options a Linux user expects of any program. Everything else on the command line is
// ignored, as the Windows program ignores it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zephra::platform {

// The text that --help or --version (the first of them given) asks for, to print before any
// display is touched; nothing when the applet should start.
std::optional<std::string> CommandLineReply(int argc, const char* const* argv,
                                            std::string_view version);

}  // namespace zephra::platform
