/*
 * Checks the built-in sound files byte by byte against the sound table, then by ear, so to speak,
 * through their levels. Each file is read whole; Le() and Tag() pick header fields out of it, and
 * Samples() turns the rest into numbers between -1 and 1. None of these helpers checks bounds, so
 * each test first asserts that the file has the size the table gives. The last test covers looking
 * up a sound by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/sound_table.h"

namespace zephra::res {
namespace {

// A file that cannot be opened gives an empty vector, which the callers' size assertion catches.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to 4 bytes, starting from its last and highest byte: 0x10,
// 0x27 gives 0x27 * 256 + 0x10 = 10000.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

std::vector<std::uint8_t> LoadSound(const BuiltInSound& sound) {
    return ReadAll(std::string(ZEPHRA_RESOURCE_DIR) + "/sounds/" + std::string(sound.resourceName) +
                   ".wav");
}

std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(at + 4)};
}

// Samples scaled to -1..1.
std::vector<double> Samples(const std::vector<std::uint8_t>& file, int bits) {
    std::vector<double> out;
    // Takes everything after the header as sound, which holds because the header test requires the
    // data chunk to reach the end of the file.
    for (std::size_t at = kWaveHeaderSize; at < file.size();
         at += static_cast<std::size_t>(bits / 8)) {
        if (bits == 8) {
            out.push_back((file[at] - 128.0) / 128.0);  // unsigned, 128 is silence
        } else {
            // The cast restores the sign: 0x8000 becomes -32768 and so -1.0, where the unsigned
            // value would give +1.0.
            out.push_back(static_cast<std::int16_t>(Le(file, at, 2)) / 32768.0);
        }
    }
    return out;
}

TEST(SoundFiles, HeadersAndSizesMatchTheTable) {
    for (const BuiltInSound& sound : kBuiltInSounds) {
        SCOPED_TRACE(std::string(sound.resourceName));
        const auto file = LoadSound(sound);
        ASSERT_EQ(file.size(), sound.fileSize);
        // Bytes per sample frame; with one channel that is just the sample size, 2 for 16 bits.
        const std::uint32_t blockAlign = sound.bitsPerSample / 8u;
        EXPECT_EQ(Tag(file, 0), "RIFF");
        // The RIFF size does not count the tag and the size field themselves, 8 bytes together.
        EXPECT_EQ(Le(file, 4, 4), sound.fileSize - 8);
        EXPECT_EQ(Tag(file, 8), "WAVE");
        EXPECT_EQ(Tag(file, 12), "fmt ");
        EXPECT_EQ(Le(file, 16, 4), 16u);
        EXPECT_EQ(Le(file, 20, 2), 1u) << "PCM";
        EXPECT_EQ(Le(file, 22, 2), 1u) << "mono";
        EXPECT_EQ(Le(file, 24, 4), sound.sampleRate);
        EXPECT_EQ(Le(file, 28, 4), sound.sampleRate * blockAlign);
        EXPECT_EQ(Le(file, 32, 2), blockAlign);
        EXPECT_EQ(Le(file, 34, 2), sound.bitsPerSample);
        EXPECT_EQ(Tag(file, 36), "data");
        EXPECT_EQ(Le(file, 40, 4), sound.fileSize - kWaveHeaderSize);
    }
}

TEST(SoundFiles, AudibleWithoutClippingOrClicks) {
    for (const BuiltInSound& sound : kBuiltInSounds) {
        SCOPED_TRACE(std::string(sound.resourceName));
        const auto file = LoadSound(sound);
        ASSERT_EQ(file.size(), sound.fileSize);
        const std::vector<double> samples = Samples(file, sound.bitsPerSample);
        double peak = 0;
        double energy = 0;
        for (double s : samples) {
            peak = std::max(peak, std::fabs(s));
            energy += s * s;
        }
        // Decibels below full scale. A peak of 0.5 gives about -6, inside the allowed band, which
        // runs from roughly 0.35 to 0.71. A silent file gives minus infinity and fails.
        const double peakDb = 20 * std::log10(peak);
        // The mean of the squares is a power, so the factor is 10 where the peak, an amplitude,
        // takes 20.
        const double rmsDb = 10 * std::log10(energy / static_cast<double>(samples.size()));
        EXPECT_GT(peakDb, -9.0);
        EXPECT_LT(peakDb, -3.0) << "too close to clipping";
        EXPECT_GT(rmsDb, -35.0) << "mostly silence";
        // Both ends on silence, so that starting or cutting off a sound does not click.
        EXPECT_LT(std::fabs(samples.front()), 0.01);
        EXPECT_LT(std::fabs(samples.back()), 0.01);
    }
}

// The result is the table's own entry, whose resource name is in capitals whatever the caller
// typed; a name that merely resembles one finds nothing.
TEST(SoundTable, NamesAreFoundWithoutRegardToCase) {
    ASSERT_NE(FindBuiltInSound("Alarm"), nullptr);
    EXPECT_EQ(FindBuiltInSound("Alarm")->resourceName, "ALARM");
    EXPECT_EQ(FindBuiltInSound("wOOwOOwOO")->resourceName, "WOOWOOWOO");
    EXPECT_EQ(FindBuiltInSound("Blowing2")->resourceName, "BLOWING2");
    EXPECT_EQ(FindBuiltInSound("Blowing3"), nullptr);
    EXPECT_EQ(FindBuiltInSound(""), nullptr);
}

}  // namespace
}  // namespace zephra::res
