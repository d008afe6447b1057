#include "platform/posix/wave_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zephra::platform {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(tag[i]));
    }
}

struct WaveSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t dataBytes = 8;
    std::uint32_t claimedDataBytes = 8;
    bool listChunkFirst = false;
};

std::vector<std::uint8_t> MakeWave(const WaveSpec& shape) {
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);  // the RIFF size is not relied on
    PutTag(out, "WAVE");
    if (shape.listChunkFirst) {
        PutTag(out, "LIST");
        Put32(out, 3);  // odd: one pad byte follows
        out.insert(out.end(), {'a', 'b', 'c', 0});
    }
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, shape.tag);
    Put16(out, shape.channels);
    Put32(out, shape.rate);
    Put32(out, shape.rate * shape.channels * (shape.bits / 8u));
    Put16(out, static_cast<std::uint32_t>(shape.channels * (shape.bits / 8u)));
    Put16(out, shape.bits);
    PutTag(out, "data");
    Put32(out, shape.claimedDataBytes);
    for (std::uint32_t i = 0; i < shape.dataBytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

TEST(WaveFileTest, ReadsTheFormatAndTheSamples) {
    const auto bytes = MakeWave({.listChunkFirst = true});
    const auto wave = ParseWave(bytes);
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->format.channels, 1);
    EXPECT_EQ(wave->format.sampleRate, 22050u);
    EXPECT_EQ(wave->format.bitsPerSample, 16);
    EXPECT_EQ(wave->samples.size(), 8u);
    EXPECT_EQ(wave->samples.data(), bytes.data() + bytes.size() - 8);
}

TEST(WaveFileTest, CutOffDataIsTakenAsFarAsItGoesInWholeFrames) {
    // Claims 1000 bytes, holds 7 of 16-bit stereo (4-byte frames): one whole frame.
    const auto wave =
        ParseWave(MakeWave({.channels = 2, .dataBytes = 7, .claimedDataBytes = 1000}));
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->samples.size(), 4u);
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class WaveFileRejectTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(WaveFileRejectTest, IsNoSound) {
    EXPECT_FALSE(ParseWave(GetParam().bytes).has_value());
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> Text(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Files, WaveFileRejectTest,
    ::testing::Values(BadCase{"empty", {}},
                      BadCase{"text", Text("hello, this is not a sound file")},
                      BadCase{"riff_header_only", Cut(MakeWave({}), 12)},
                      BadCase{"fmt_cut_short", Cut(MakeWave({}), 30)},
                      BadCase{"no_data_chunk", Cut(MakeWave({}), 36)},
                      BadCase{"compressed", MakeWave({.tag = 2})},
                      BadCase{"zero_channels", MakeWave({.channels = 0})},
                      BadCase{"too_many_channels", MakeWave({.channels = 200})},
                      BadCase{"zero_rate", MakeWave({.rate = 0})},
                      BadCase{"odd_bits", MakeWave({.bits = 12})},
                      BadCase{"huge_chunk_size",
                              [] {
                                  auto bytes = Cut(MakeWave({}), 20);
                                  bytes[16] = bytes[17] = bytes[18] = bytes[19] = 0xFF;
                                  return bytes;
                              }()}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
