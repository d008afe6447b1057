// The claim is an exclusive lock on a per-user file named for the display; the system drops it
// when the process ends, however it ends, so a crashed copy never blocks the next start.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/instance.h"
#include "platform/paths.h"

namespace zephra::platform {
namespace {

// ":0", "wayland-0", or "none", reduced to what a file name may safely hold.
std::string DisplayName() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        display = std::getenv("WAYLAND_DISPLAY");
    }
    std::string name = display != nullptr && display[0] != '\0' ? display : "none";
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!plain) {
            c = '_';
        }
    }
    return name;
}

// The user's runtime folder, or else the folder of the user's scratch file: never a folder that
// other users share.
std::filesystem::path ClaimFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/') {
        std::error_code error;
        if (std::filesystem::is_directory(runtime, error)) {
            return runtime;
        }
    }
    return ScratchFilePath().parent_path();
}

}  // namespace

bool ClaimOnlyInstance() {
    const std::filesystem::path folder = ClaimFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / ("zephra-" + DisplayName() + ".lock");
    // Held open, and so locked, for the rest of the process.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    return true;
}

}  // namespace zephra::platform
