// Where the program keeps its per-user files.
#pragma once

#include <filesystem>

namespace zephra::platform {

// The poll's scratch copy of the last live-data body.
std::filesystem::path ScratchFilePath();

}  // namespace zephra::platform
