/*
 * Builds small wave files in memory, byte by byte, and checks how they are parsed and how they are
 * read from disk. A description with one or two fields changed goes through MakeWave, and the
 * bytes go straight to ParseWave or into a temporary folder for ReadWaveFile. Most damaged files
 * are the same good file cut short or altered, so a wrong answer points to one cause. The last
 * test runs a swapping thread and a watchdog beside its reading loop; they share atomics, and both
 * threads must be joined before the verdict.
 */
#include "platform/posix/wave_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zephra::platform {
namespace {

// Low byte first, as RIFF stores numbers: 22050 is 0x5622 and goes out as 22 56. Bits above the
// low sixteen are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Low half first, so 44100, which is 0xAC44, goes out as 44 AC 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Takes exactly four characters, so a shorter tag has to be padded with a space, as "fmt " is.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(tag[i]));
    }
}

// The defaults describe a good file of 16-bit mono with eight sample bytes. dataBytes is what is
// written and claimedDataBytes what the data header says; they are set apart so that a file can
// promise more than it holds.
struct WaveSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t dataBytes = 8;
    std::uint32_t claimedDataBytes = 8;
    bool listChunkFirst = false;
};

// With the defaults the RIFF header fills bytes 0 to 11, the format chunk 12 to 35, the data
// header 36 to 43 and the samples 44 to 51. The cut-short cases below count on these offsets.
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
    // Bytes per second, and below it bytes per frame: the defaults give 22050 * 1 * 2 = 44100 and
    // 2. For 12 bits the whole-number division leaves one byte per sample.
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
    // The samples are a view into the caller's buffer, not a copy, so bytes has to outlive wave.
    // They are the last eight bytes, found past the LIST chunk and its pad byte.
    EXPECT_EQ(wave->samples.data(), bytes.data() + bytes.size() - 8);
}

TEST(WaveFileTest, CutOffDataIsTakenAsFarAsItGoesInWholeFrames) {
    // Claims 1000 bytes, holds 7 of 16-bit stereo (4-byte frames): one whole frame.
    const auto wave =
        ParseWave(MakeWave({.channels = 2, .dataBytes = 7, .claimedDataBytes = 1000}));
    // The parsed buffer was a temporary and is gone by now, so the size of the view may be checked
    // here but not its bytes.
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->samples.size(), 4u);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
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

// Cutting at 12 leaves the RIFF header alone, at 30 ten of the sixteen format bytes, and at 36 a
// complete format chunk with nothing after it.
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
                                  // Bytes 16 to 19 hold the size of the format chunk. At
                                  // 0xFFFFFFFF, a 32-bit sum of offset and size would wrap round
                                  // instead of landing past the end.
                                  bytes[16] = bytes[17] = bytes[18] = bytes[19] = 0xFF;
                                  return bytes;
                              }()}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// A folder of its own with a wave file and a FIFO in it, gone afterwards.
class WaveFileReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char folder[] = "/tmp/zephra-wave-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        wave_ = MakeWave({});
        // The unnamed stream closes at the end of this statement, so the file is completely
        // written before a test opens it.
        std::ofstream(folder_ / "alert.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wave_.data()),
                   static_cast<std::streamsize>(wave_.size()));
        ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::vector<std::uint8_t> wave_;
};

TEST_F(WaveFileReadTest, OnlyARegularFileUpToTheCapIsRead) {
    EXPECT_EQ(ReadWaveFile((folder_ / "alert.wav").string()), wave_);
    EXPECT_FALSE(ReadWaveFile((folder_ / "fifo").string())) << "a FIFO with no writer";
    EXPECT_FALSE(ReadWaveFile(folder_.string())) << "a folder";
    EXPECT_FALSE(ReadWaveFile((folder_ / "missing.wav").string()));
    EXPECT_FALSE(ReadWaveFile(""));
    // A device that yields bytes without end: reading it up to the end of file would not finish.
    EXPECT_FALSE(ReadWaveFile("/dev/zero"));
    const std::filesystem::path large = folder_ / "large.wav";
    std::ofstream(large).close();
    std::filesystem::resize_file(large, kMaxWaveFileBytes + 1);  // sparse: no disk used
    EXPECT_FALSE(ReadWaveFile(large.string())) << "above the cap";
    // The cap itself is allowed; one byte more was refused above.
    std::filesystem::resize_file(large, kMaxWaveFileBytes);
    EXPECT_EQ(ReadWaveFile(large.string()).value_or(std::vector<std::uint8_t>()).size(),
              kMaxWaveFileBytes);
}

// The chosen name flips between the wave file and the FIFO while it is read again and again: a
// check of the name followed by an open of the name would, now and then, open the FIFO and wait
// for a writer. A watchdog that sees no read end for two seconds writes to the FIFO, which
// frees such a reader, and the test fails.
TEST_F(WaveFileReadTest, ANameSwappedForAFifoNeverBlocksTheRead) {
    const std::filesystem::path chosen = folder_ / "chosen.wav";
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<bool> hung{false};
    std::thread swapper([&] {
        const std::filesystem::path next = folder_ / "next";
        for (bool fifo = false; !done; fifo = !fifo) {
            std::error_code error;
            std::filesystem::remove(next, error);
            // The link's target is relative, so it is looked up in the folder that holds the link.
            std::filesystem::create_symlink(fifo ? "fifo" : "alert.wav", next, error);
            // Renaming over the old link replaces it in one step, so there is no moment between
            // two swaps when the name is missing.
            std::filesystem::rename(next, chosen, error);
        }
    });
    std::thread watchdog([&] {
        // A count that reads cannot have, so the first pass always starts the clock afresh.
        int seen = -1;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (reads != seen) {
                seen = reads;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(2)) {
                hung = true;
                // With no reader this open fails at once instead of waiting. With one, opening the
                // write end releases a reader blocked in its own open, and closing it again gives
                // that reader the end of the file.
                const int fd = ::open((folder_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
    });
    int readWhole = 0;
    for (int i = 0; i < 20000 && !hung; ++i) {
        if (const auto bytes = ReadWaveFile(chosen.string())) {
            ++readWhole;
            // EXPECT and not ASSERT: leaving the test here would destroy two threads that were not
            // joined, which ends the whole program.
            EXPECT_EQ(*bytes, wave_);
        }
        ++reads;
    }
    // Both threads loop until this is set, so it has to come before the joins.
    done = true;
    swapper.join();
    watchdog.join();
    EXPECT_FALSE(hung) << "a read waited on the FIFO after " << reads << " reads";
    // A reader that refused everything would not block either, so at least one read has to bring
    // the file back.
    EXPECT_GT(readWhole, 0) << "the wave file was never read";
}

}  // namespace
}  // namespace zephra::platform
