#include "platform/paths.h"
#include "platform/posix/settings_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zephra::platform {
namespace {

// $HOME, or the password database when HOME is unset or empty.
std::filesystem::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback under home.
std::filesystem::path XdgDirectory(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return HomeDirectory() / fallback;
}

}  // namespace

std::string ScratchFilePath() {
    return (XdgDirectory("XDG_CACHE_HOME", ".cache") / "zephra" / "windlog.ini").string();
}

std::filesystem::path SettingsDirectory() {
    return XdgDirectory("XDG_CONFIG_HOME", ".config") / "Tollaby Software";
}

}  // namespace zephra::platform
