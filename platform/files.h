// Whole-file writes of the program's own files.
#pragma once

#include <string>
#include <string_view>

namespace zephra::platform {

// Replaces the file whole with exactly bytes, through a temporary file of a name of its own in
// the same folder and a rename, so that a reader never sees half a body. Makes the missing
// folders. On Linux the folders made are the user's alone, and so is the file, whatever the
// umask. When Windows refuses the rename (another program holds the file open), the file is
// written in place instead. False when that failed too; the file then holds what it held
// before, or, when the in-place write broke off, part of the body. No temporary is left.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace zephra::platform
