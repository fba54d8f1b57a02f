/*
 * Converts between stream positions and times in both directions. Each query finds the readings
 * nearest its argument by binary search, carries each one over at the nominal rate and takes the
 * median, so a few stray readings do not shift the result.
 */
#include "tests/support/sound_server/SampleClock.h"

#include <algorithm>
#include <cmath>

namespace audio::testing {

void SampleClock::Add(double position, Clock::time_point time) {
  // Keeps readings_ sorted by Position, which the binary search in TimeOf needs. Equal positions
  // are kept.
  if (!readings_.empty() && position < readings_.back().Position) {
    return;
  }
  readings_.push_back({position, time});
}

namespace {

// The readings [first, last) around index `at`, at most `count` of them.
std::pair<size_t, size_t> Around(size_t at, size_t size, size_t count) {
  // The window is centred and then shifted to fit: with 20 readings and a count of 7, index 1
  // gives [0, 7) and index 20 gives [13, 20). Fewer readings than count are all used.
  size_t first = at > count / 2 ? at - count / 2 : 0;
  size_t last = std::min(size, first + count);
  first = last > count ? last - count : 0;
  return {first, last};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value; for an even number it takes the upper of the middle two.
  return values[values.size() / 2];
}

}  // namespace

std::optional<Clock::time_point> SampleClock::TimeOf(double position) const {
  if (readings_.empty()) {
    return std::nullopt;
  }
  auto at = std::lower_bound(readings_.begin(), readings_.end(), position,
                             [](const Reading& r, double p) { return r.Position < p; });
  auto [first, last] =
      Around(static_cast<size_t>(at - readings_.begin()), readings_.size(), kNearest);
  // Offsets from the first reading in seconds: the median of durations, not of time points.
  std::vector<double> estimates;
  for (size_t i = first; i < last; ++i) {
    estimates.push_back(
        std::chrono::duration<double>(readings_[i].Time - readings_[0].Time).count() +
        (position - readings_[i].Position) / rate_);
  }
  return readings_[0].Time + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(Median(estimates)));
}

std::optional<int64_t> SampleClock::PositionAt(Clock::time_point time) const {
  if (readings_.empty()) {
    return std::nullopt;
  }
  auto at = std::lower_bound(readings_.begin(), readings_.end(), time,
                             [](const Reading& r, Clock::time_point t) { return r.Time < t; });
  auto [first, last] =
      Around(static_cast<size_t>(at - readings_.begin()), readings_.size(), kNearest);
  std::vector<double> estimates;
  for (size_t i = first; i < last; ++i) {
    estimates.push_back(readings_[i].Position +
                        std::chrono::duration<double>(time - readings_[i].Time).count() * rate_);
  }
  // Floor rather than a plain cast, which would round -0.5 up to sample 0 instead of down to -1.
  return static_cast<int64_t>(std::floor(Median(estimates)));
}

}  // namespace audio::testing
