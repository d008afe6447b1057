// The current user's registry on Linux: each key "Software\<maker>\<program>" is the file
// "<program>.conf" in the maker's settings folder. A handle reads the file when it is opened;
// values set through it are merged into the file as it is at close, under a lock, and written
// whole, so a failed write leaves the file as it was and two saving copies lose nothing.
// A file that is not a regular one of a sane size is neither read nor written; lines that cannot
// be read cost their values only, and are kept in a copy before a save replaces them.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_scan.h"
#include "platform/common/registry_arguments.h"
#include "platform/posix/key_file_format.h"
#include "platform/posix/key_file_io.h"
#include "platform/posix/settings_folder.h"
#include "platform/registry.h"

namespace zephra::platform {

struct RegKeyObject {
    std::filesystem::path file;
    std::uint32_t access = 0;
    key_file::KeyValues values;   // the file as opened, with this handle's values set
    key_file::KeyValues pending;  // the values set, to be stored at close
};

namespace {

using key_file::KeyFileContents;
using key_file::ReadOutcome;
using key_file::StoredValue;

// Each trouble with the file is told once a run: the dialog loads on every opening.
std::atomic<bool> toldUnusable{false};
std::atomic<bool> toldUnreadable{false};

// Why the last call of this thread that failed did, for DescribeRegistryFailure.
thread_local RegStatus lastFailure = kErrorSuccess;
thread_local std::string lastFailureText;

RegStatus Fail(RegStatus status, std::string text) {
    lastFailure = status;
    lastFailureText = std::move(text);
    return status;
}

// The file's name and what the system said of it, from errno.
RegStatus FailWithErrno(RegStatus status, const std::filesystem::path& file) {
    return Fail(status, file.string() + ": " + std::strerror(errno));
}

std::string UnusableText(const std::filesystem::path& file) {
    return file.string() + " is not a regular file of at most " +
           std::to_string(key_file::kMaxKeyFileSize / 1024) + " KiB";
}

void TellOnce(std::atomic<bool>& told, const std::string& message) {
    if (!told.exchange(true)) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

bool HasLostLines(ReadOutcome outcome, const KeyFileContents& contents) {
    return outcome == ReadOutcome::Unparsable ||
           (outcome == ReadOutcome::Read && contents.unreadableLines > 0);
}

// What can be read of the file, telling once of what cannot.
ReadOutcome ReadAndTell(const std::filesystem::path& file, KeyFileContents& contents) {
    const ReadOutcome outcome = key_file::ReadKeyFile(file, contents);
    if (outcome == ReadOutcome::Unusable) {
        TellOnce(toldUnusable,
                 "settings: " + UnusableText(file) + "; it is neither read nor written");
    } else if (HasLostLines(outcome, contents)) {
        TellOnce(toldUnreadable,
                 "settings: " + std::to_string(contents.unreadableLines) + " line(s) of " +
                     file.string() + " could not be read and keep no value; a save keeps the" +
                     " file as it was in " + key_file::UnreadableCopyPath(file).string());
    }
    return outcome;
}

// A program's name that is safe as a file name.
bool IsProgramName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// "Software\<maker>\<program>", the maker being the settings folder's name; other keys are
// not kept on this platform.
std::optional<std::filesystem::path> KeyFilePath(std::string_view subkey) {
    const std::size_t first = subkey.find('\\');
    const std::size_t second =
        first == std::string_view::npos ? first : subkey.find('\\', first + 1);
    if (second == std::string_view::npos || subkey.find('\\', second + 1) != subkey.npos) {
        return std::nullopt;
    }
    const std::filesystem::path folder = SettingsDirectory();
    const std::string_view program = subkey.substr(second + 1);
    // Names of keys compare without regard to ASCII case, as the registry does.
    if (!EqualIgnoringAsciiCase(subkey.substr(0, first), "Software") ||
        !EqualIgnoringAsciiCase(subkey.substr(first + 1, second - first - 1),
                                folder.filename().string()) ||
        !IsProgramName(program)) {
        return std::nullopt;
    }
    return folder / (std::string(program) + ".conf");
}

}  // namespace

RegStatus OpenRegistryKey(RegRoot root, const char* subkey, std::uint32_t access, RegKey* key) {
    if (const RegStatus refused = CheckOpenArguments(root, subkey, key); refused != kErrorSuccess) {
        return refused;
    }
    const std::optional<std::filesystem::path> file = KeyFilePath(subkey);
    if (!file) {
        return kErrorInvalidParameter;
    }
    if (!key_file::MakeFolders(file->parent_path())) {
        return FailWithErrno(kErrorRegistryIo, file->parent_path());
    }
    KeyFileContents contents;
    ReadOutcome outcome = ReadAndTell(*file, contents);
    if (outcome == ReadOutcome::Missing) {
        if (!key_file::CreateKeyFileIfMissing(*file)) {
            return FailWithErrno(kErrorRegistryIo, *file);
        }
        outcome = ReadAndTell(*file, contents);
    }
    if (outcome == ReadOutcome::Unparsable) {
        // Nothing can be read from it, but a handle that sets values may replace it whole.
        if ((access & kKeySetValue) == 0) {
            return Fail(kErrorBadDb, file->string() + " is no settings file of this program");
        }
    } else if (outcome == ReadOutcome::Unusable) {
        return Fail(kErrorRegistryIo, UnusableText(*file));
    } else if (outcome != ReadOutcome::Read) {
        return FailWithErrno(kErrorRegistryIo, *file);
    }
    *key = new RegKeyObject{*file, access, std::move(contents.values), {}};
    return kErrorSuccess;
}

RegStatus QueryRegistryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                             std::uint32_t* size) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    if ((key->access & kKeyQueryValue) == 0) {
        return kErrorAccessDenied;
    }
    if (data != nullptr && size == nullptr) {
        return kErrorInvalidParameter;
    }
    const StoredValue* value = key_file::FindValue(key->values, name ? name : "");
    if (value == nullptr) {
        return kErrorFileNotFound;
    }
    std::string bytes;
    if (value->type == kRegDword) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((value->number >> shift) & 0xFF));
        }
    } else {
        bytes = value->text;
        bytes.push_back('\0');
    }
    if (type != nullptr) {
        *type = value->type;
    }
    if (size == nullptr) {
        return kErrorSuccess;
    }
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (data != nullptr && *size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    if (data != nullptr) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *size = needed;
    return kErrorSuccess;
}

RegStatus SetRegistryValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                           std::uint32_t size) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    if ((key->access & kKeySetValue) == 0) {
        return kErrorAccessDenied;
    }
    if (name == nullptr || !key_file::IsValidValueName(name) || (data == nullptr && size != 0)) {
        return kErrorInvalidParameter;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    StoredValue value;
    value.name = name;
    value.type = type;
    if (type == kRegDword) {
        if (size != 4) {
            return kErrorInvalidParameter;
        }
        value.number =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    } else if (type == kRegSz) {
        const std::string_view all(static_cast<const char*>(data), data == nullptr ? 0 : size);
        value.text = std::string(all.substr(0, all.find('\0')));
    } else {
        return kErrorInvalidParameter;  // the file keeps numbers and texts only
    }
    key_file::PutValue(key->values, value);
    key_file::PutValue(key->pending, value);
    return kErrorSuccess;
}

RegStatus CloseRegistryKey(RegKey key) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    RegStatus status = kErrorSuccess;
    if (!key->pending.empty()) {
        // Merge into the file as it is now, so that what another copy stored meanwhile stays.
        const key_file::KeyFileLock lock(key->file);
        KeyFileContents current;
        const ReadOutcome outcome = ReadAndTell(key->file, current);
        if (outcome == ReadOutcome::Failed) {
            status = FailWithErrno(kErrorRegistryIo, key->file);
        } else if (outcome == ReadOutcome::Unusable) {
            status = Fail(kErrorRegistryIo, UnusableText(key->file));
        } else if (HasLostLines(outcome, current) &&
                   !key_file::KeepUnreadableCopy(key->file, current.text)) {
            // What the user typed is not replaced without a copy.
            status = FailWithErrno(kErrorRegistryIo, key_file::UnreadableCopyPath(key->file));
        } else {
            for (const StoredValue& value : key->pending) {
                key_file::PutValue(current.values, value);
            }
            if (!key_file::ReplaceKeyFile(key->file,
                                          key_file::UpdateKeyText(current.text, current.values))) {
                status = FailWithErrno(kErrorRegistryIo, key->file);
            }
        }
    }
    delete key;
    return status;
}

std::string DescribeRegistryFailure(RegStatus status) {
    if (status == lastFailure && !lastFailureText.empty()) {
        return lastFailureText;
    }
    switch (status) {
        case kErrorAccessDenied:
            return "the key is not open for that";
        case kErrorInvalidHandle:
            return "no such open key";
        case kErrorInvalidParameter:
            return "no such key or value can be kept";
        case kErrorBadDb:
            return "the settings file is no settings file of this program";
        case kErrorRegistryIo:
            return "the settings file could not be read or written";
        default:
            return "error " + std::to_string(status);
    }
}

}  // namespace zephra::platform
