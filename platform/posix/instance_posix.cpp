// The claim is an exclusive lock on a per-user file named for the display; the system drops it
// when the process ends, however it ends, so a crashed copy never blocks the next start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A folder of this user's that nobody else can put a file into or take one out of: a lock
// there is held by one of this user's own copies or by nobody.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the missing folders of path, each for this user alone, whatever the umask.
void MakePrivateFolders(const std::filesystem::path& path) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : path) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0) {
            ::chmod(made.c_str(), 0700);
        }
    }
}

// The user's runtime folder, or else the folder of the user's scratch file; nothing when
// neither is private to the user (a cache folder that others share).
std::optional<std::filesystem::path> ClaimFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        return runtime;
    }
    const std::filesystem::path fallback = std::filesystem::path(ScratchFilePath()).parent_path();
    MakePrivateFolders(fallback);
    if (IsPrivateFolder(fallback)) {
        return fallback;
    }
    return std::nullopt;
}

// Another user could hold a claim in a shared folder and keep every copy of ours from running:
// such a copy runs (two copies polling do less harm than none) and says why it cannot tell.
bool RunUnclaimed(const std::filesystem::path& where) {
    std::fprintf(stderr,
                 "zephra: %s is not this user's alone; running without the check for a second "
                 "copy\n",
                 where.c_str());
    return true;
}

}  // namespace

bool ClaimOnlyInstance() {
    const std::optional<std::filesystem::path> folder = ClaimFolder();
    if (!folder) {
        return RunUnclaimed(std::filesystem::path(ScratchFilePath()).parent_path());
    }
    const std::filesystem::path file = *folder / ("zephra-" + DisplayName() + ".lock");
    // Held open, and so locked, for the rest of the process.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return RunUnclaimed(file);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    return true;
}

}  // namespace zephra::platform
