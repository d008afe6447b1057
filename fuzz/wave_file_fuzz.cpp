// A user's wave file may hold anything: the header reader either refuses it or hands back a
// playable format and whole frames that lie inside the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/posix/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zephra::fuzz::Check;
    using zephra::platform::WaveFormat;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<zephra::platform::WaveSound> sound = zephra::platform::ParseWave(bytes);
    if (!sound) {
        return 0;
    }
    Check(size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0,
          "only a RIFF WAVE file is read");
    const WaveFormat& format = sound->format;
    Check(format.channels >= 1 && format.channels <= 8, "1 to 8 channels");
    Check(format.sampleRate >= 1 && format.sampleRate <= 384000, "a sample rate a player takes");
    const std::uint16_t bits = format.bitsPerSample;
    Check(format.encoding == WaveFormat::Encoding::kFloat
              ? bits == 32
              : bits == 8 || bits == 16 || bits == 24 || bits == 32,
          "8, 16, 24 or 32-bit PCM, or 32-bit float");
    Check(format.FrameBytes() > 0 && sound->samples.size() % format.FrameBytes() == 0,
          "the samples are whole frames");
    if (!sound->samples.empty()) {
        const std::less_equal<const std::uint8_t*> notAfter;
        Check(notAfter(data, sound->samples.data()) &&
                  notAfter(sound->samples.data() + sound->samples.size(), data + size),
              "the samples lie inside the file's bytes");
    }
    // Touch every sample, as the player will, so that the sanitizer sees each one.
    unsigned sum = 0;
    for (const std::uint8_t sample : sound->samples) {
        sum += sample;
    }
    return sum == 0xFFFFFFFFu ? -1 : 0;
}
