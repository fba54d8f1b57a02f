#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace audio::testing {

// A rising ramp whose every sample tells where in the feed it came from: position i has the
// value 1 + (i mod RampPeriod), so it is never 0 and silence is told apart. Its peak is
// RampPeriod, the program's levelling peak: a take of at least one period is levelled by a
// factor of 1 and keeps the values it was fed.
inline constexpr int64_t RampPeriod = 30000;

int16_t RampValue(int64_t position);
// `count` ramp samples from `first` on.
std::vector<int16_t> MakeRamp(int64_t first, size_t count);
// The position nearest to `near` whose value is `value`; none for a value no ramp sample has
// (0 or less, or above RampPeriod).
std::optional<int64_t> RampPosition(int16_t value, int64_t near);

// A place where a ramp does not go on by one from one sample to the next.
struct RampBreak {
  enum class Kind {
    Gap,     // a run of zeros inside the ramp; Length zeros
    Lost,    // the ramp jumps ahead: Length positions never came
    Repeat,  // the ramp jumps back: Length positions come again
    Alien,   // a value no ramp has (negative or too large); Length samples
  };
  Kind What;
  size_t At;  // index of the first sample of the break in the samples given
  int64_t Length;
};

// Every break between the first and the last non-zero sample, in order. A gap is followed by
// a Lost or Repeat break when the ramp goes on elsewhere than where it stopped. A jump of half
// a period or more cannot be told from its wrap-around and is reported as the shorter one.
std::vector<RampBreak> FindRampBreaks(std::span<const int16_t> samples);

}  // namespace audio::testing
