// The folder of the Linux settings file: $XDG_CONFIG_HOME (default ~/.config) and the maker's
// name. Only the file-backed registry needs it; on Windows the registry itself holds the key.
#pragma once

#include <filesystem>

namespace zephra::platform {

std::filesystem::path SettingsDirectory();

}  // namespace zephra::platform
