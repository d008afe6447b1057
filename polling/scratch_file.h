// The poll's scratch copy of the last live-data body.
#pragma once

#include <filesystem>
#include <string_view>

namespace zephra {

// Replaces the file whole with exactly bytes, through a temporary file in the same folder and a
// rename, so that a reader never sees half a body. Creates the folder. When the rename is
// refused (on Windows, while another program holds the file open), writes the file in place
// instead. False when that failed too; the file then holds what it held before, or, when the
// in-place write broke off, part of the body.
bool ReplaceScratchFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zephra
