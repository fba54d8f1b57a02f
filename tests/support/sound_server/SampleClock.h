#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace audio::testing {

using Clock = std::chrono::steady_clock;

// Which sample of a stream the server rendered when: readings of (stream position, time),
// each good to a few milliseconds, from which the time of any sample is told (the median of
// the readings nearest it, each carried over at the nominal rate). Not thread-safe.
class SampleClock {
 public:
  explicit SampleClock(double rate) : rate_(rate) {}

  // A reading: the sample at `position` (fractional) was rendered at `time`. Readings come in
  // order of time; a position that goes back is ignored.
  void Add(double position, Clock::time_point time);
  bool Empty() const { return readings_.empty(); }

  std::optional<Clock::time_point> TimeOf(double position) const;
  // The sample rendered at `time`, rounded down; none before the first reading came.
  std::optional<int64_t> PositionAt(Clock::time_point time) const;

 private:
  struct Reading {
    double Position;
    Clock::time_point Time;
  };
  static constexpr size_t kNearest = 7;

  double rate_;
  std::vector<Reading> readings_;
};

}  // namespace audio::testing
