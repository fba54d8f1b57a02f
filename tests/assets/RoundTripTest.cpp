/*
 * Feeds generated byte sequences through the encoder and then the decoder and requires the
 * original bytes back. The builders at the top make noise, silence, repeated text and speech-like
 * samples, and the input table pairs each result with the storage form expected for it. The
 * parameterized test checks the flag byte, the size bound and an output room that is one byte
 * short. Two further tests pin the encoder's limits on run length and copy distance through its
 * statistics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "assets/LZRW1KH.h"
#include "tools/Lzrw1KHEncoder.h"

namespace {

// The seed is fixed, so a failure repeats with the same bytes; each output keeps the low 8 bits of
// one generator value.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(size);
  for (auto& b : data) {
    b = static_cast<uint8_t>(rng());
  }
  return data;
}

// Writes the low byte first. Going through uint16_t keeps the shift free of sign extension: -2
// becomes 0xFFFE and is stored as FE FF.
void PutSample(std::vector<uint8_t>& data, int16_t s) {
  const auto u = static_cast<uint16_t>(s);
  data.push_back(static_cast<uint8_t>(u & 0xFF));
  data.push_back(static_cast<uint8_t>(u >> 8));
}

// Syllable-like bursts of harmonics with pauses of digital silence between them, like
// synthesised speech.
std::vector<uint8_t> SpeechLike(size_t samples) {
  std::vector<uint8_t> data;
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 40.0);
  for (size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const double syllable = std::fmod(t, 0.35);
    double value = 0;
    // Outside this branch the value stays exactly 0 with no noise added, which gives the encoder
    // real runs. The opening 0.3 s alone is 6615 samples, or 13230 zero bytes.
    if (t > 0.3 && syllable < 0.22) {
      const double envelope = std::sin(3.14159265 * syllable / 0.22);
      const double pitch = 120.0 + 30.0 * std::sin(t * 2.0);
      for (int h = 1; h <= 8; ++h) {
        value += std::sin(2 * 3.14159265 * pitch * h * t) * (9000.0 / h);
      }
      value = value * envelope + noise(rng);
    }
    PutSample(data, static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)));
  }
  return data;
}

std::vector<uint8_t> Repetitive(size_t size) {
  const std::string pattern = "the quick brown fox says hello ";
  std::vector<uint8_t> data;
  // Progress is measured by size, not by i, because each break adds an extra byte. A break on the
  // last pass can leave the result one byte longer than asked.
  for (size_t i = 0; data.size() < size; ++i) {
    data.push_back(static_cast<uint8_t>(pattern[i % pattern.size()]));
    if (i % 1000 == 999) {
      data.push_back(static_cast<uint8_t>(i / 1000));  // now and then a break in the pattern
    }
  }
  return data;
}

struct TInput {
  std::string Name;
  std::vector<uint8_t> Data;
  // True where packing cannot beat the raw bytes. One literal, for example, would need 1 flag, 2
  // control and 1 data byte, against 2 bytes stored.
  bool ExpectStored;
};

std::vector<TInput> Inputs() {
  std::vector<uint8_t> silentThenTail(20000, 0);
  silentThenTail.push_back(1);
  return {
      {"Empty", {}, true},
      {"OneByte", {0x42}, true},
      {"Random", RandomBytes(50000, 1), true},
      {"Silent", std::vector<uint8_t>(100000, 0), false},
      // Lengths just past a whole run, that must split without a too-short remainder.
      {"Silent4112", std::vector<uint8_t>(4112, 0), false},
      {"Silent4126", std::vector<uint8_t>(4126, 0), false},
      {"Silent8222", std::vector<uint8_t>(8222, 0), false},
      {"SilenceThenByte", silentThenTail, false},
      {"Repetitive", Repetitive(60000), false},
      {"SpeechLike", SpeechLike(60000), false},
  };
}

class RoundTrip : public testing::TestWithParam<TInput> {};

TEST_P(RoundTrip, DecodingTheEncodedBlockGivesBackTheInput) {
  const TInput& input = GetParam();
  tools::TEncodeStats stats;
  const std::vector<uint8_t> block = tools::EncodeBlock(input.Data, &stats);
  // Even empty input must yield a flag byte, and the test has to stop here otherwise, since the
  // next check reads block[0].
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block[0], input.ExpectStored ? 0x80 : 0x40);
  EXPECT_EQ(stats.Stored, input.ExpectStored);
  EXPECT_LE(block.size(), input.Data.size() + 1);

  std::vector<uint8_t> room(input.Data.size(), 0xEE);
  const auto result =
      assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                              static_cast<uint32_t>(room.size()));
  ASSERT_TRUE(result.Complete()) << static_cast<int>(result.Status);
  ASSERT_EQ(result.Count, input.Data.size());
  EXPECT_EQ(room, input.Data);

  // The exact room is enough; one byte less is reported, not overrun.
  if (!input.Data.empty()) {
    // The room may be overwritten now, because its contents were already compared above.
    const auto tight =
        assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                                static_cast<uint32_t>(room.size() - 1));
    EXPECT_EQ(tight.Status, assets::TBlockStatus::bsRoomFull);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoundTrip, testing::ValuesIn(Inputs()),
                         [](const testing::TestParamInfo<TInput>& param) {
                           return param.param.Name;
                         });

TEST(Encoder, UsesRunsForSilenceAndCopiesWithinTheirLimits) {
  tools::TEncodeStats stats;
  const auto block = tools::EncodeBlock(std::vector<uint8_t>(10000, 0), &stats);
  EXPECT_EQ(stats.Runs, 3u);  // 4111 + 4111 + 1778
  EXPECT_EQ(stats.Literals, 0u);
  // One flag byte, one two-byte control word and three runs of four bytes each make 15.
  EXPECT_EQ(block.size(), 3u + 3 * 4);

  const auto repetitive = Repetitive(60000);
  tools::EncodeBlock(repetitive, &stats);
  EXPECT_GT(stats.Copies, 0u);
  EXPECT_GE(stats.MaxOffset, 1u);
  EXPECT_LE(stats.MaxOffset, 4095u);
}

// Copies reach back up to 4095 bytes, not further: a pattern that repeats only at 4096 stays
// literal, one that repeats at 4095 becomes copies.
TEST(Encoder, OffsetLimit) {
  for (const size_t period : {size_t{4095}, size_t{4096}}) {
    const auto unit = RandomBytes(period, 3);
    // The unit stays a separate vector because a vector must not insert a range of its own
    // elements into itself.
    std::vector<uint8_t> data = unit;
    data.insert(data.end(), unit.begin(), unit.end());
    tools::TEncodeStats stats;
    const auto block = tools::EncodeBlock(data, &stats);
    if (period == 4095) {
      EXPECT_EQ(stats.MaxOffset, 4095u);
      // The first 4095 bytes are noise and stay literal, so only the second half shrinks. With
      // copies of up to 18 bytes in 2 bytes each, the total lands well under the bound of 6142
      // bytes.
      EXPECT_LT(block.size(), data.size() * 3 / 4);
    } else {
      EXPECT_TRUE(stats.Stored);
    }
    std::vector<uint8_t> room(data.size());
    const auto result =
        assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                                static_cast<uint32_t>(room.size()));
    ASSERT_TRUE(result.Complete());
    EXPECT_EQ(room, data);
  }
}

}  // namespace
