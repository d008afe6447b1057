// The file that holds one key: reading it, creating it, replacing it whole, and the lock that
// serialises the savers of all running copies.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/posix/key_file_format.h"

namespace zephra::platform::key_file {

// Larger than any key this program writes by far; a file beyond it is not read.
inline constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

enum class ReadOutcome {
    Read,        // a key, perhaps with lines that could not be read
    Missing,     // no file, or a link to none
    Unparsable,  // a file, but no key of this format
    Unusable,    // not a regular file of at most kMaxKeyFileSize bytes
    Failed,      // it could not be opened or read
};

struct KeyFileContents {
    KeyValues values;
    std::size_t unreadableLines = 0;
    std::string text;  // the file as it was read
};

// Never blocks on what is not a regular file (a FIFO, a device) and never reads more than
// kMaxKeyFileSize bytes.
ReadOutcome ReadKeyFile(const std::filesystem::path& file, KeyFileContents& contents);

// Creates the folder and the parents it lacks, each readable by the user alone.
bool MakeFolders(const std::filesystem::path& folder);

// Creates an empty key unless a file is already there; never replaces one. Through a link to
// nothing, the link's target is created.
bool CreateKeyFileIfMissing(const std::filesystem::path& file);

// Writes the contents to a temporary file beside the file and renames that over it, so that the
// file is always either the old one or the new one, whole. A link is kept and its target
// replaced, in the target's folder; the file keeps its mode. Anything but a regular file or
// nothing at all is left alone, and so is a read-only file: false, with errno telling why.
// Temporary files that earlier saves left behind (no living saver holds their lock) are removed
// first. MakeFolders, CreateKeyFileIfMissing and KeepUnreadableCopy set errno on failure too.
bool ReplaceKeyFile(const std::filesystem::path& file, std::string_view contents);

// Keeps the text of a file about to be replaced, beside it as "<name>.unreadable-lines" (for a
// link, beside its target), in place of any older copy.
bool KeepUnreadableCopy(const std::filesystem::path& file, std::string_view text);

// The name the copy of KeepUnreadableCopy gets, for the messages.
std::filesystem::path UnreadableCopyPath(const std::filesystem::path& file);

// An exclusive lock on a file beside the key, held while a saver reads, merges and replaces
// the key. If the lock file cannot be had, the saver goes on without it.
class KeyFileLock {
  public:
    explicit KeyFileLock(const std::filesystem::path& file);
    ~KeyFileLock();
    KeyFileLock(const KeyFileLock&) = delete;
    KeyFileLock& operator=(const KeyFileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace zephra::platform::key_file
