#include "polling/scratch_file.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace zephra {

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

// Readable and writable by the user alone, whatever the umask: the station's last answer is
// nobody else's business.
constexpr auto kFileModes =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto kFolderModes = std::filesystem::perms::owner_all;

bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::error_code error;
    std::filesystem::permissions(path, kFileModes, error);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

// Makes the missing folders of path, each for the user alone.
void MakeFolders(const std::filesystem::path& path, std::error_code& error) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : path) {
        made /= part;
        if (std::filesystem::create_directory(made, error)) {
            std::filesystem::permissions(made, kFolderModes, error);
        }
        if (error) {
            return;
        }
    }
}

}  // namespace

bool ReplaceScratchFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error;
    std::filesystem::path temporary = path;
    temporary += TemporarySuffix();
    // The folder is made only when the write finds it missing, not looked up on every poll.
    bool written = WriteWhole(temporary, bytes);
    if (!written && path.has_parent_path()) {
        MakeFolders(path.parent_path(), error);
        written = !error && WriteWhole(temporary, bytes);
    }
    if (!written) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (!error) {
        return true;
    }
    std::filesystem::remove(temporary, error);
    // Windows refuses to replace a file that another program holds open without delete
    // sharing, a reader of it for one; written in place, it still gets the last body.
    return WriteWhole(path, bytes);
}

}  // namespace zephra
