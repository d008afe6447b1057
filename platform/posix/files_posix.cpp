#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace zephra::platform {
namespace {

// Readable and writable by the user alone, whatever the umask: the station's last answer is
// nobody else's business.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside path, of a name no other writer has, holding bytes; its name, or empty when
// it could not be written whole (and then it is gone again).
std::string WriteTemporary(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const bool written = ::fchmod(fd, kFileMode) == 0 && WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

// Makes the missing folders above path, each for the user alone.
void MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), kFolderMode) == 0) {
            ::chmod(folder.c_str(), kFolderMode);
        }
    }
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    // The folder is made only when the write finds it missing, not looked up on every poll.
    std::string temporary = WriteTemporary(path, bytes);
    if (temporary.empty()) {
        MakeFolders(path);
        temporary = WriteTemporary(path, bytes);
    }
    if (temporary.empty()) {
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zephra::platform
