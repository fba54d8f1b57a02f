/*
 * Makes test audio whose values encode their position, and reads positions back to find where a
 * recording lost, repeated or replaced samples. RampPosition inverts RampValue up to whole
 * periods, and FindRampBreaks uses it to compare each sample with the one expected next.
 */
#include "tests/support/sound_server/Ramp.h"

namespace audio::testing {

int16_t RampValue(int64_t position) {
  int64_t phase = position % RampPeriod;
  // The remainder of a negative number is negative: position -1 gives phase 29999 and so the value
  // 30000.
  if (phase < 0) {
    phase += RampPeriod;
  }
  return static_cast<int16_t>(1 + phase);
}

std::vector<int16_t> MakeRamp(int64_t first, size_t count) {
  std::vector<int16_t> ramp(count);
  for (size_t i = 0; i < count; ++i) {
    ramp[i] = RampValue(first + static_cast<int64_t>(i));
  }
  return ramp;
}

std::optional<int64_t> RampPosition(int16_t value, int64_t near) {
  if (value < 1 || value > RampPeriod) {
    return std::nullopt;
  }
  // For value 5 near 59999 the phase is 4 and base 30000; of 30004, 4 and 60004 the last is
  // nearest, 5 away.
  int64_t phase = value - 1;
  // The period's start nearest below `near`, then the candidate on either side of it.
  int64_t base = near - ((near % RampPeriod) + RampPeriod) % RampPeriod;
  int64_t best = base + phase;
  for (int64_t candidate : {best - RampPeriod, best + RampPeriod}) {
    int64_t d = candidate > near ? candidate - near : near - candidate;
    int64_t bestD = best > near ? best - near : near - best;
    if (d < bestD) {
      best = candidate;
    }
  }
  return best;
}

std::vector<RampBreak> FindRampBreaks(std::span<const int16_t> samples) {
  std::vector<RampBreak> breaks;
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) {
    ++first;
  }
  size_t last = samples.size();
  while (last > first && samples[last - 1] == 0) {
    --last;
  }
  std::optional<int64_t> position;  // of the last ramp sample seen
  size_t i = first;
  while (i < last) {
    int16_t v = samples[i];
    if (v == 0 || v < 0 || v > RampPeriod) {
      bool zero = v == 0;
      size_t end = i;
      while (end < last &&
             (zero ? samples[end] == 0
                   : samples[end] != 0 && (samples[end] < 0 || samples[end] > RampPeriod))) {
        ++end;
      }
      breaks.push_back(
          {zero ? RampBreak::Kind::Gap : RampBreak::Kind::Alien, i, static_cast<int64_t>(end - i)});
      // The position is kept across the run: 10, 0, 0, 13 gives a Gap of 2 and then a Lost of 2.
      i = end;
      continue;
    }
    if (!position) {
      position = RampPosition(v, 0);
      ++i;
      continue;
    }
    int64_t expected = *position + 1;
    // The value is within 1 to RampPeriod here, so a position exists. After 30000 a 1 is the
    // expected next position, not a break.
    int64_t now = *RampPosition(v, expected);
    if (now > expected) {
      breaks.push_back({RampBreak::Kind::Lost, i, now - expected});
    } else if (now < expected) {
      breaks.push_back({RampBreak::Kind::Repeat, i, expected - now});
    }
    position = now;
    ++i;
  }
  return breaks;
}

}  // namespace audio::testing
