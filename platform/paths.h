// Where the program keeps its per-user files.
#pragma once

#include <string>

namespace zephra::platform {

// The poll's scratch copy of the last live-data body. On Windows an ANSI path, as the file calls
// that take it are the A forms.
std::string ScratchFilePath();

}  // namespace zephra::platform
