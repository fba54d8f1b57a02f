/*
 * Checks that 16-bit mono samples and a frame rate become a complete RIFF/WAVE byte image, a
 * 44-byte header followed by little-endian samples. The tests read the header at fixed offsets,
 * cover a take without samples and rates of zero or below, then let libsndfile decode the same
 * bytes from a temporary file.
 */
#include "platform/services/WavFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/LittleEndian.h"

namespace platform {
namespace {

using test_support::Le16;
using test_support::Le32;

// A negative value and one with two different bytes show sign and byte order: -2 must be stored as
// FE FF, 0x1234 as 34 12.
const std::array<int16_t, 3> kTake = {0, -2, 0x1234};

TEST(WavFileTest, HeaderFieldsAndSamplesOfATinyTake) {
  std::vector<uint8_t> b = WavFileBytes(kTake, 22050);
  ASSERT_EQ(b.size(), 44u + 6u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out the eight bytes up to and including itself: 50 - 8 = 42.
  EXPECT_EQ(Le32(b, 4), 36u + 6u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);     // the PCM format record's size
  EXPECT_EQ(Le16(b, 20), 1u);      // PCM
  EXPECT_EQ(Le16(b, 22), 1u);      // mono
  EXPECT_EQ(Le32(b, 24), 22050u);  // frames a second
  EXPECT_EQ(Le32(b, 28), 44100u);  // bytes a second
  EXPECT_EQ(Le16(b, 32), 2u);      // bytes a frame
  EXPECT_EQ(Le16(b, 34), 16u);     // bits a sample
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 6u);
  const std::vector<uint8_t> samples(b.begin() + 44, b.end());
  EXPECT_EQ(samples, (std::vector<uint8_t>{0x00, 0x00, 0xFE, 0xFF, 0x34, 0x12}));
}

TEST(WavFileTest, AnEmptyTakeIsAHeaderAlone) {
  std::vector<uint8_t> b = WavFileBytes({}, 8000);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Le32(b, 4), 36u);
  EXPECT_EQ(Le32(b, 28), 16000u);
  EXPECT_EQ(Le32(b, 40), 0u);
}

TEST(WavFileTest, ARateThatIsNoneIsRefused) {
  EXPECT_THROW(WavFileBytes(kTake, 0), std::invalid_argument);
  EXPECT_THROW(WavFileBytes(kTake, -22050), std::invalid_argument);
}

// Another reader agrees: libsndfile opens the bytes as the take they were made from.
TEST(WavFileTest, LibsndfileReadsTheTakeBack) {
  std::vector<uint8_t> b = WavFileBytes(kTake, 22050);
  std::string path = ::testing::TempDir() + "orlenvo_wav_readback.wav";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), out), b.size());
  // Closing flushes the buffered bytes; libsndfile could find a short file before this.
  ASSERT_EQ(std::fclose(out), 0);

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 22050);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames, 3);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // One slot more than the take has, so a surplus sample would show as a count of 4.
  std::array<int16_t, 4> read{};
  EXPECT_EQ(sf_read_short(file, read.data(), 4), 3);
  sf_close(file);
  std::remove(path.c_str());
  EXPECT_EQ(read[0], kTake[0]);
  EXPECT_EQ(read[1], kTake[1]);
  EXPECT_EQ(read[2], kTake[2]);
}

}  // namespace
}  // namespace platform
