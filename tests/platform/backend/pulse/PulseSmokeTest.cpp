#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/backend/sdl/SdlAudioFixture.h"

namespace audio::testing {
namespace {

using namespace std::chrono_literals;

constexpr int SamplesPerBuffer = 4096;
constexpr int LeadBuffers = 3;     // silence before the pattern
constexpr int PatternBuffers = 8;  // about 1.5 s

// Noise from a fixed seed: it matches itself at one lag only.
std::vector<int16_t> MakePattern() {
  std::vector<int16_t> pattern(PatternBuffers * SamplesPerBuffer);
  uint32_t state = 12345;
  for (int16_t& s : pattern) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(state >> 16) % 24000 - 12000);
  }
  return pattern;
}

double Correlation(const int16_t* a, const int16_t* b, size_t count) {
  double ab = 0;
  double aa = 0;
  double bb = 0;
  for (size_t i = 0; i < count; ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// On SDL's pulse driver, and on the server's own protocol.
class PulseSmokeTest : public SdlAudioFixture, public ::testing::WithParamInterface<bool> {};

// Plays the pattern through the sound server and records the null sink's monitor.
TEST_P(PulseSmokeTest, PlayedPatternIsFoundInWhatWasCaptured) {
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  if (GetParam()) {
    UseServerProtocol();
  }
  const std::vector<int16_t> pattern = MakePattern();
  size_t played = 0;
  int leads = 0;
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = [&](void* buffer, int32_t& size) {
    auto* samples = static_cast<int16_t*>(buffer);
    size_t count = static_cast<size_t>(size) / 2;
    if (leads < LeadBuffers) {
      ++leads;
      std::fill(samples, samples + count, int16_t{0});
      return true;
    }
    if (played >= pattern.size()) {
      return false;
    }
    std::copy_n(pattern.begin() + static_cast<ptrdiff_t>(played), count, samples);
    played += count;
    return true;
  };
  std::vector<int16_t> captured;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = [&](void* buffer, int32_t& size) {
    auto* samples = static_cast<const int16_t*>(buffer);
    captured.insert(captured.end(), samples, samples + size / 2);
    return true;
  };

  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  ASSERT_TRUE(RunUntil([&] { return !out->Streaming(); }, 30s));
  // What the server still holds reaches the monitor, later on a loaded machine: the capture
  // goes on until it is about a second longer than all that was played.
  const size_t enough = static_cast<size_t>(LeadBuffers + PatternBuffers + 5) * SamplesPerBuffer;
  RunUntil([&] { return captured.size() >= enough; }, 10s);
  in->StopImmediately();

  // Where does a window from the middle of the pattern lie in the capture?
  const size_t window = 2048;
  const int16_t* probe = pattern.data() + 2 * SamplesPerBuffer;
  ASSERT_GT(captured.size(), window);
  double best = 0;
  size_t bestAt = 0;
  for (size_t at = 0; at + window <= captured.size(); ++at) {
    double c = Correlation(probe, captured.data() + at, window);
    if (c > best) {
      best = c;
      bestAt = at;
    }
  }
  EXPECT_GT(best, 0.9) << "captured " << captured.size() << " samples";
  // The whole pattern is there, at the lag the window found.
  ASSERT_GE(bestAt, 2u * SamplesPerBuffer);
  size_t start = bestAt - 2 * SamplesPerBuffer;
  ASSERT_LE(start + pattern.size(), captured.size()) << "the capture ends inside the pattern";
  EXPECT_GT(Correlation(pattern.data(), captured.data() + start, pattern.size()), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Backends, PulseSmokeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "ServerProtocol" : "SdlDriver");
                         });

}  // namespace
}  // namespace audio::testing
