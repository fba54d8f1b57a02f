#pragma once

#include <cstdint>
#include <span>

namespace app {

// A take's loudest sample is brought to this magnitude...
inline constexpr int32_t kLevelPeak = 30000;
// ...unless no sample reaches this one: near-silence is left as it is.
inline constexpr int32_t kLevelThreshold = 1500;

// Rounds to the nearest integer, a half to the even neighbour, whatever the FPU's mode.
double RoundHalfEven(double value);

// Levels `samples` in place. The divisor is the maximum when it exceeds the minimum's
// magnitude, else the minimum with its sign, so a take whose extreme is negative (or a tie)
// comes out inverted with that extreme at +kLevelPeak.
void LevelSamples(std::span<int16_t> samples);

}  // namespace app
