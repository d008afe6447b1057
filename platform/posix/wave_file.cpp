#include "platform/posix/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zephra::platform {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kMaxChannels = 8;
constexpr std::uint32_t kMaxSampleRate = 384000;

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsTag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

std::optional<WaveFormat> ReadFormat(std::span<const std::uint8_t> chunk) {
    if (chunk.size() < 16) {
        return std::nullopt;
    }
    const std::uint8_t* p = chunk.data();
    std::uint16_t tag = U16(p);
    if (tag == kFormatExtensible) {
        if (chunk.size() < 40) {
            return std::nullopt;
        }
        tag = U16(p + 24);  // the first two bytes of the sub-format GUID
    }
    WaveFormat format;
    format.channels = U16(p + 2);
    format.sampleRate = U32(p + 4);
    format.bitsPerSample = U16(p + 14);
    if (format.channels == 0 || format.channels > kMaxChannels || format.sampleRate == 0 ||
        format.sampleRate > kMaxSampleRate) {
        return std::nullopt;
    }
    if (tag == kFormatPcm && (format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                              format.bitsPerSample == 24 || format.bitsPerSample == 32)) {
        format.encoding = WaveFormat::Encoding::kPcm;
    } else if (tag == kFormatFloat && format.bitsPerSample == 32) {
        format.encoding = WaveFormat::Encoding::kFloat;
    } else {
        return std::nullopt;
    }
    return format;
}

}  // namespace

std::optional<WaveSound> ParseWave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !IsTag(bytes.data(), "RIFF") || !IsTag(bytes.data() + 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<WaveFormat> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t offset = 12;
    while (bytes.size() - offset >= 8 && !(format && data)) {
        const std::uint8_t* header = bytes.data() + offset;
        const std::size_t available = bytes.size() - offset - 8;
        // A chunk may claim more than the file holds (a cut-off file): take what is there.
        const std::size_t size = std::min<std::size_t>(U32(header + 4), available);
        const std::span<const std::uint8_t> body = bytes.subspan(offset + 8, size);
        if (IsTag(header, "fmt ") && !format) {
            format = ReadFormat(body);
            if (!format) {
                return std::nullopt;
            }
        } else if (IsTag(header, "data") && !data) {
            data = body;
        }
        // Chunks are padded to an even length.
        const std::size_t advance = 8 + size + (size & 1u);
        if (advance > bytes.size() - offset) {
            break;
        }
        offset += advance;
    }
    if (!format || !data) {
        return std::nullopt;
    }
    const std::size_t frame = format->FrameBytes();
    return WaveSound{*format, data->first(data->size() - data->size() % frame)};
}

// Opened once and read from that descriptor: a name checked first and opened after may stand
// for a FIFO by then, and the sound thread would wait for a writer for ever. O_NONBLOCK keeps the
// open itself from waiting on one; a regular file reads the same with it.
std::optional<std::vector<std::uint8_t>> ReadWaveFile(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat info {};
    // Only a regular file: a pipe or a device could block the player or never end.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= kMaxWaveFileBytes) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
        std::size_t have = 0;
        while (have < data.size()) {
            const ssize_t got = ::read(fd, data.data() + have, data.size() - have);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        data.resize(have);  // a file cut short meanwhile: what it still held
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

}  // namespace zephra::platform
