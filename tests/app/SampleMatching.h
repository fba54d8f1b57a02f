#pragma once

// What the end-to-end tests make of the samples a run played: lined up with what was expected,
// matched against a levelled take or feed, heard through a sound server's gaps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace e2e {

constexpr int kBufferSamples = 4096;

// `played` without the silence the device plays before the first buffer: the offset that
// lines its first sound up with the first sound of `expected`, if the samples before it are
// silence.
std::optional<std::vector<int16_t>> Aligned(const std::vector<int16_t>& played,
                                            const std::vector<int16_t>& expected);

// The number of recorded buffers N for which `played` is exactly the levelled first N buffers
// of `input` followed by silence (the take behind a recording is silent); 0 when none fits.
int MatchLevelledTake(const std::vector<int16_t>& played, const std::vector<int16_t>& input);

// How a sound server's monitor heard expected samples.
struct Hearing {
  size_t Heard = 0;  // expected samples heard, in order
  size_t End = 0;    // where in `played` the last of them was
  int Gaps = 0;      // runs of silence the server put in
  size_t GapSamples = 0;
};

// Goes through `played` and `expected(j)` for j from 0 to `count`: equal samples are heard,
// silence that is not expected is a gap; anything else ends the hearing. The first `settles`
// samples count as heard whatever they are.
Hearing Hear(const std::vector<int16_t>& played, const std::function<int16_t(size_t)>& expected,
             size_t count, size_t settles = 0);

// A microphone feed whose levelled takes are known in advance: every MarkEvery samples it
// holds its one loudest value, so any take of a buffer or more is levelled by the same factor,
// 30000 / MarkPeak. Speech over a soft hum, never silent, said again and again.
struct MarkedFeed {
  static constexpr size_t MarkEvery = 500;
  static constexpr int16_t MarkPeak = 20000;
  static std::vector<int16_t> From(const std::vector<int16_t>& speech, size_t samples);
};

// The number of whole buffers for which `played` is the marked feed from some place on,
// levelled, and nothing more; 0 when there is none.
int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed,
                      size_t settles = 0);

}  // namespace e2e
