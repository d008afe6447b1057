#include "platform/qt/registry_file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zephra::platform::registry_file {
namespace {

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
    // Closes now, so that a failing close (a delayed write error) can be seen.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// A uniquely named file beside the key, removed again unless it was moved into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& file)
        : path_((file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string()),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)),
          created_(fd_.get() >= 0) {}
    ~TemporaryFile() {
        if (created_ && !kept_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes all of the contents and brings them to the disk.
    bool Fill(std::string_view contents) {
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
        return ::fsync(fd_.get()) == 0 && fd_.Close();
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

}  // namespace

ReadOutcome ReadKeyFile(const std::filesystem::path& file, KeyValues& values) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    std::optional<KeyValues> parsed = ParseKeyFile(text);
    if (!parsed) {
        return ReadOutcome::Unparsable;
    }
    values = std::move(*parsed);
    return ReadOutcome::Read;
}

bool MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        ::mkdir(partial.c_str(), 0700);  // the stat below tells whether the folder is there
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateKeyFileIfMissing(const std::filesystem::path& file) {
    // A link of a filled temporary file appears whole and fails if the name is taken.
    TemporaryFile temporary(file);
    int linkError = 0;
    bool created = false;
    if (temporary.Fill(FormatKeyFile({}))) {
        created = ::link(temporary.path(), file.c_str()) == 0;
        linkError = created ? 0 : errno;
    }
    if (!created && linkError != EEXIST) {
        // Where links are not to be had, an empty file is an empty key too.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        created = fd.get() >= 0;
    }
    SyncFolder(file.parent_path());
    struct stat info {};
    return created || (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

bool ReplaceKeyFile(const std::filesystem::path& file, std::string_view contents) {
    TemporaryFile temporary(file);
    if (!temporary.Fill(contents) || ::rename(temporary.path(), file.c_str()) != 0) {
        return false;
    }
    temporary.Keep();
    SyncFolder(file.parent_path());
    return true;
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

}  // namespace zephra::platform::registry_file
