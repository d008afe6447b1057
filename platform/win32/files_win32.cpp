#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>

#include "platform/files.h"

namespace zephra::platform {
namespace {

// A name of its own, so that a second running copy of the program never writes into ours. The
// seed is drawn once: each poll runs on a new thread, where a generator of its own would be
// seeded anew every time.
std::string TemporarySuffix() {
    static const std::uint64_t seed =
        (std::uint64_t{std::random_device{}()} << 32) ^ std::uint64_t{std::random_device{}()};
    static std::atomic<std::uint64_t> count{0};
    // splitmix64: distinct counts give distinct, well-spread names.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15u * ++count;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return ".tmp" + std::to_string(z ^ (z >> 31));
}

// Writes all of bytes to a file opened for writing, and closes it.
bool WriteAndClose(HANDLE file, std::string_view bytes) {
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool written = true;
    while (written && !bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD wrote = 0;
        written = ::WriteFile(file, bytes.data(), chunk, &wrote, nullptr) != 0 && wrote > 0;
        bytes.remove_prefix(wrote);
    }
    const bool closed = ::CloseHandle(file) != 0;
    return written && closed;
}

// A new file beside path holding bytes; its name, or empty when it could not be written whole
// (and then it is gone again).
std::string WriteTemporary(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + TemporarySuffix();
    const HANDLE file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    if (!WriteAndClose(file, bytes)) {
        ::DeleteFileA(temporary.c_str());
        return {};
    }
    return temporary;
}

// Makes the missing folders above path; a drive is no folder to make.
void MakeFolders(const std::string& path) {
    for (std::size_t separator = path.find_first_of("\\/", 1); separator != std::string::npos;
         separator = path.find_first_of("\\/", separator + 1)) {
        if (path[separator - 1] != ':') {
            ::CreateDirectoryA(path.substr(0, separator).c_str(), nullptr);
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
    if (::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    ::DeleteFileA(temporary.c_str());
    // Windows refuses to replace a file that another program holds open without delete
    // sharing, a reader of it for one; written in place, it still gets the last body. The
    // reader's own read access must be shared, or the open fails against it.
    return WriteAndClose(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
        bytes);
}

}  // namespace zephra::platform
