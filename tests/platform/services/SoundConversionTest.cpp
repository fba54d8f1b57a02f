// The conversions every sound-file backend ends with: the mono mix and the 16-bit samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/services/SoundConversion.h"

namespace {

using platform::AppendMonoMix;
using platform::ToSamples16;

TEST(SoundConversion, MonoMixAveragesEachFrameAndAppends) {
  std::vector<float> mono{0.25F};
  const std::vector<float> stereo{1.0F, 1.0F, 1.0F, -1.0F, -1.0F, -1.0F, 0.5F};  // a half frame
  AppendMonoMix(stereo, 2, mono);
  EXPECT_EQ(mono, (std::vector<float>{0.25F, 1.0F, 0.0F, -1.0F}));

  const std::vector<float> six{1, 1, 1, 1, 1, -5};
  mono.clear();
  AppendMonoMix(six, 6, mono);
  EXPECT_EQ(mono, (std::vector<float>{0.0F}));

  mono.clear();
  AppendMonoMix(stereo, 0, mono);
  AppendMonoMix(stereo, -2, mono);
  EXPECT_TRUE(mono.empty());
}

TEST(SoundConversion, SixteenBitValuesComeBackExactly) {
  // As a decoder reads 16-bit data: v / 32768.
  std::vector<float> in;
  std::vector<int16_t> expected;
  for (int v : {-32768, -32767, -12345, -1, 0, 1, 12345, 32766, 32767}) {
    in.push_back(static_cast<float>(v) / 32768.0F);
    expected.push_back(static_cast<int16_t>(v));
  }
  EXPECT_EQ(ToSamples16(in), expected);
}

TEST(SoundConversion, SoundBeyondFullScaleIsScaledDownAsAWhole) {
  struct Case {
    std::vector<float> in;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      // 1.0 itself would be 32768: the whole sound comes down by one step in 32768.
      {{1.0F, 0.5F, -1.0F}, {32767, 16384, -32767}},
      {{2.0F, 1.0F, -0.5F}, {32767, 16384, -8192}},
      {{0.5F, -4.0F, 1.0F}, {4096, -32768, 8192}},
      // Not a number, and infinities, have no level: they are silence and set no peak.
      {{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 0.25F},
       {0, 0, 0, 8192}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToSamples16(c.in), c.expected);
  }
}

}  // namespace
