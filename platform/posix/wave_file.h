// Reading the header of a RIFF WAVE file. A user's file may hold anything, so every length is
// checked against the bytes actually there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zephra::platform {

struct WaveFormat {
    enum class Encoding { kPcm, kFloat };
    Encoding encoding = Encoding::kPcm;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;

    std::size_t FrameBytes() const { return std::size_t{channels} * (bitsPerSample / 8u); }
};

struct WaveSound {
    WaveFormat format;
    std::span<const std::uint8_t> samples;  // whole frames only, within the file's bytes
};

// The format and the samples of an uncompressed wave file (8/16/24/32-bit PCM or 32-bit float,
// 1 to 8 channels), or nothing when the bytes are not one.
std::optional<WaveSound> ParseWave(std::span<const std::uint8_t> bytes);

// A wave file larger than this is not a sound anybody wants as an alert (about a minute and a
// half of CD sound), and it is read whole.
constexpr std::size_t kMaxWaveFileBytes = 16u * 1024u * 1024u;

// The bytes of the regular file at path, at most kMaxWaveFileBytes of them; nothing for anything
// else (a FIFO, a device, a folder), without waiting on it.
std::optional<std::vector<std::uint8_t>> ReadWaveFile(const std::string& path);

}  // namespace zephra::platform
