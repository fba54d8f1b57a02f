/*
 * Levels a take in place: one pass finds its extremes, a second scales the samples by one factor
 * and rounds them through RoundHalfEven.
 */
#include "app/Normality.h"

#include <cmath>
#include <cstdlib>

namespace app {

double RoundHalfEven(double value) {
  double floor = std::floor(value);
  double fraction = value - floor;
  if (fraction < 0.5) {
    return floor;
  }
  if (fraction > 0.5) {
    return floor + 1.0;
  }
  // An exact half: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

void LevelSamples(std::span<int16_t> samples) {
  if (samples.empty()) {
    return;
  }
  int32_t max = samples.front();
  int32_t min = samples.front();
  for (int16_t s : samples) {
    if (s > max) {
      max = s;
    }
    if (s < min) {
      min = s;
    }
  }
  if (std::abs(max) < kLevelThreshold && std::abs(min) < kLevelThreshold) {
    return;
  }
  // Extremes 6000 and -10000 give factor -3, so -10000 becomes 30000 and 6000 becomes -18000.
  int32_t divisor = max > std::abs(min) ? max : min;
  double factor = static_cast<double>(kLevelPeak) / divisor;
  for (int16_t& s : samples) {
    // |s| <= |divisor|, so the product stays within +-kLevelPeak.
    s = static_cast<int16_t>(RoundHalfEven(s * factor));
  }
}

}  // namespace app
