#include "platform/posix/key_file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace zephra::platform::key_file {
namespace {

// Beyond this many links in a row the name is taken as unusable, as the system does.
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kUnreadableCopySuffix = ".unreadable-lines";
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

  private:
    int fd_;
};

// The file a name finally stands for: links followed, a relative one from its own folder.
std::filesystem::path FinalTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) {
            break;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

std::string TemporaryPrefix(const std::filesystem::path& file) {
    return (file.parent_path() / ("." + file.filename().string() + ".")).string();
}

// What mkostemp makes of the prefix and six X.
bool IsTemporaryOf(const std::filesystem::path& file, const std::string& candidate) {
    const std::string prefix = TemporaryPrefix(file);
    if (candidate.size() != prefix.size() + kTemporarySuffix.size() - 1 ||
        candidate.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// A uniquely named file beside the one it is to replace, removed again unless it was moved into
// place. It is locked for as long as it exists, so that a later save can tell it from the
// temporary file of a saver that died.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& file)
        : path_(TemporaryPrefix(file) + std::string(kTemporarySuffix.substr(1))),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)),
          created_(fd_.get() >= 0) {
        while (created_ && ::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // The unlink comes before the descriptor closes, so under the lock.
    ~TemporaryFile() {
        if (created_ && !kept_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes all of the contents with the mode and brings them to the disk.
    bool Fill(std::string_view contents, mode_t mode) {
        if (fd_.get() < 0) {
            return false;
        }
        while (!contents.empty()) {
            const ssize_t written = ::write(fd_.get(), contents.data(), contents.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
        return ::fchmod(fd_.get(), mode) == 0 && ::fsync(fd_.get()) == 0;
    }

    const char* path() const { return path_.c_str(); }
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    FileDescriptor fd_;
    bool created_;
    bool kept_ = false;
};

// Makes a rename or a new name in the folder last through a crash.
void SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

// Removes the temporary files of the file that no living saver holds: a saver killed between
// making its temporary file and renaming it leaves one behind, and nothing else would.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::directory_iterator entry(file.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string path = entry->path().string();
        if (!IsTemporaryOf(file, path)) {
            continue;
        }
        FileDescriptor fd(
            ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat held {};
        struct stat named {};
        if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Only if the name still stands for the file that is locked.
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            ::unlink(path.c_str());
        }
    }
}

// Puts the contents in place of the file, whole or not at all. On failure errno tells why.
bool ReplaceWhole(const std::filesystem::path& file, std::string_view contents, mode_t mode) {
    RemoveStaleTemporaries(file);
    int error = 0;
    {
        TemporaryFile temporary(file);
        if (!temporary.Fill(contents, mode) || ::rename(temporary.path(), file.c_str()) != 0) {
            error = errno;  // before the temporary file's removal can change it
        } else {
            temporary.Keep();
        }
    }
    if (error != 0) {
        errno = error;
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

}  // namespace

ReadOutcome ReadKeyFile(const std::filesystem::path& file, KeyFileContents& contents) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return ReadOutcome::Missing;
        }
        // A socket, or links in a loop.
        return errno == ENXIO || errno == ELOOP ? ReadOutcome::Unusable : ReadOutcome::Failed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxKeyFileSize)) {
        return ReadOutcome::Unusable;
    }
    // One byte more than allowed tells a file that grew since the fstat.
    std::string text(kMaxKeyFileSize + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kMaxKeyFileSize) {
        return ReadOutcome::Unusable;
    }
    text.resize(filled);
    ParsedKey parsed = ParseKeyText(text);
    contents.text = std::move(text);
    contents.unreadableLines = parsed.unreadableLines;
    contents.values = std::move(parsed.values);
    if (!parsed.isKey) {
        contents.values.clear();
        return ReadOutcome::Unparsable;
    }
    return ReadOutcome::Read;
}

bool MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    int error = ENOTDIR;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        // The stat below tells whether the folder is there; a failure says why it is not.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return true;
    }
    errno = error;
    return false;
}

bool CreateKeyFileIfMissing(const std::filesystem::path& file) {
    const std::filesystem::path target = FinalTarget(file);
    // A link of a filled temporary file appears whole and fails if the name is taken.
    TemporaryFile temporary(target);
    int linkError = 0;
    bool created = false;
    if (temporary.Fill(FormatKeyFile({}), 0600)) {
        created = ::link(temporary.path(), target.c_str()) == 0;
        linkError = created ? 0 : errno;
    }
    int error = linkError;
    if (!created && linkError != EEXIST) {
        // Where links are not to be had, an empty file is an empty key too.
        FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        created = fd.get() >= 0;
        error = created ? 0 : errno;
    }
    SyncFolder(target.parent_path());
    struct stat info {};
    if (created || (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))) {
        return true;
    }
    errno = error != 0 ? error : EEXIST;
    return false;
}

bool ReplaceKeyFile(const std::filesystem::path& file, std::string_view contents) {
    const std::filesystem::path target = FinalTarget(file);
    struct stat info {};
    mode_t mode = 0600;
    if (::lstat(target.c_str(), &info) == 0) {
        // A device, a FIFO or a folder is not ours to replace.
        if (!S_ISREG(info.st_mode)) {
            errno = EINVAL;
            return false;
        }
        // Nor is a file its owner made read-only, which renaming over it would not notice; with
        // no write bit at all it is read-only for root too.
        if ((info.st_mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            return false;  // errno says why: not ours, or a read-only file system
        }
        mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        return false;
    }
    return ReplaceWhole(target, contents, mode);
}

std::filesystem::path UnreadableCopyPath(const std::filesystem::path& file) {
    const std::filesystem::path target = FinalTarget(file);
    return target.parent_path() / (target.filename().string() + std::string(kUnreadableCopySuffix));
}

bool KeepUnreadableCopy(const std::filesystem::path& file, std::string_view text) {
    return ReplaceWhole(UnreadableCopyPath(file), text, 0600);
}

KeyFileLock::KeyFileLock(const std::filesystem::path& file) {
    const std::filesystem::path lockFile =
        file.parent_path() / ("." + file.filename().string() + ".lock");
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

KeyFileLock::~KeyFileLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace zephra::platform::key_file
