// Loud sound: the mix of full-scale channels, and float files that go past full scale, keep
// their shape instead of clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "tests/platform/backend/sndfile/SoundFixtures.h"
#include "tests/support/Command.h"

namespace {

using platform::SoundFileError;
using sndfile_test::Shell;
using test_support::Quoted;

constexpr size_t kFrames = 22050;  // half a second at 44100 Hz, a second at 22050 Hz

double Sine(double hz, int rate, size_t i) {
  return std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
}

// 16-bit stereo at 22050 Hz: nothing is resampled, so each output sample is the channels'
// average (v / 32768 each) brought back to 16 bits.
TEST(SoundFileLevels, ChannelsMixToTheirAverageWithoutClipping) {
  struct Case {
    const char* name;
    double leftHz;
    double rightHz;
    double rightSign;
    double scale;  // of a sine of 1.0: above 32768 it sits at the rails for part of each cycle
  };
  const Case cases[] = {
      {"same sound in both", 441.0, 441.0, 1.0, 65536.0},
      {"opposite phase", 441.0, 441.0, -1.0, 65536.0},
      {"two different sounds", 441.0, 660.0, 1.0, 65536.0},
      // Far from full scale nothing is rescaled, so a sum would show as twice the average.
      {"two quiet sounds", 441.0, 660.0, 1.0, 8192.0},
  };
  sndfile_test::TempFolder folder;
  platform::sndfile::SndfileSoundReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> interleaved;
    std::vector<double> average;
    for (size_t i = 0; i < kFrames; ++i) {
      // At full scale the sine is pushed to the rails, both signs' extremes included.
      auto full = [&c](double x) {
        return static_cast<int16_t>(std::clamp(std::round(x * c.scale), -32768.0, 32767.0));
      };
      const int16_t left = full(Sine(c.leftHz, 22050, i));
      const int16_t right = full(c.rightSign * Sine(c.rightHz, 22050, i));
      interleaved.push_back(left);
      interleaved.push_back(right);
      average.push_back((left + right) / 2.0);
    }
    const std::string raw = folder.File("mix.raw");
    const std::string wav = folder.File(std::string("mix-") + std::to_string(&c - cases) + ".wav");
    sndfile_test::WriteRaw(raw, interleaved);
    ASSERT_TRUE(Shell("sox -t raw -r 22050 -c 2 -b 16 -e signed-integer " + Quoted(raw) + " " +
                      Quoted(wav)));

    const platform::SoundFileResult result = reader.Read(wav, kFrames);
    ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
    ASSERT_EQ(result.Samples.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
      ASSERT_NEAR(result.Samples[i], average[i], 0.5) << "sample " << i;
    }
  }
}

// A float file that peaks at `peak` (above 1.0) is scaled down as a whole: its loudest sample
// reaches full scale and every other keeps its proportion; none is cut flat.
TEST(SoundFileLevels, FloatSoundAboveFullScaleIsScaledDownNotClipped) {
  sndfile_test::TempFolder folder;
  platform::sndfile::SndfileSoundReader reader;
  for (const double peak : {1.0, 1.5, 4.0}) {
    SCOPED_TRACE("peak " + std::to_string(peak));
    // At 22050 Hz the samples pass through untouched, so each can be checked.
    std::vector<float> mono;
    for (size_t i = 0; i < kFrames; ++i) {
      mono.push_back(static_cast<float>(peak * Sine(440.0, 22050, i) * (i % 3 == 0 ? 1.0 : 0.7)));
    }
    const float highest = *std::max_element(mono.begin(), mono.end());
    const std::string wav = folder.File("loud-" + std::to_string(peak) + ".wav");
    sndfile_test::WriteFloatWav(wav, 1, 22050, mono);
    const platform::SoundFileResult result = reader.Read(wav, kFrames);
    ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
    ASSERT_EQ(result.Samples.size(), kFrames);
    EXPECT_EQ(*std::max_element(result.Samples.begin(), result.Samples.end()), 32767);
    for (size_t i = 0; i < kFrames; ++i) {
      ASSERT_NEAR(result.Samples[i], mono[i] / highest * 32767.0, 0.501) << "sample " << i;
    }
  }

  // Resampled from 44100 Hz stereo, both channels 1.5 over full scale: the same rule holds
  // after the converter, whose own overshoot adds to the peak.
  std::vector<float> stereo;
  for (size_t i = 0; i < 2 * kFrames; ++i) {
    const auto v = static_cast<float>(1.5 * Sine(440.0, 44100, i));
    stereo.push_back(v);
    stereo.push_back(v);
  }
  const std::string wav = folder.File("loud44.wav");
  sndfile_test::WriteFloatWav(wav, 2, 44100, stereo);
  const platform::SoundFileResult result = reader.Read(wav, 2 * kFrames);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  ASSERT_NEAR(static_cast<double>(result.Samples.size()), 2.0 * kFrames / 2.0, 2.0);
  const auto [low, high] = std::minmax_element(result.Samples.begin(), result.Samples.end());
  EXPECT_GE(std::max(-static_cast<int>(*low), static_cast<int>(*high)), 32766);
  // Away from the ends (the converter's start and stop), a sine at full scale sample for
  // sample: clipping at the rails would flatten its tops by far more than this.
  for (size_t i = 200; i + 200 < result.Samples.size(); ++i) {
    ASSERT_NEAR(result.Samples[i], 32767.0 * Sine(440.0, 22050, i), 400.0) << "sample " << i;
  }
}

}  // namespace
