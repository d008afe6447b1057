// The file that holds one key: reading it, creating it, replacing it whole, and the lock that
// serialises the savers of all running copies.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/qt/registry_file_format.h"

namespace zephra::platform::registry_file {

enum class ReadOutcome { Read, Missing, Unparsable, Failed };

ReadOutcome ReadKeyFile(const std::filesystem::path& file, KeyValues& values);

// Creates the folder and the parents it lacks, each readable by the user alone.
bool MakeFolders(const std::filesystem::path& folder);

// Creates an empty key unless a file is already there; never replaces one.
bool CreateKeyFileIfMissing(const std::filesystem::path& file);

// Writes the contents to a temporary file beside it and renames that over the file, so that the
// file is always either the old one or the new one, whole.
bool ReplaceKeyFile(const std::filesystem::path& file, std::string_view contents);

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

}  // namespace zephra::platform::registry_file
