/*
 * Compares recorded playback, sample by sample, with what a run should have played. Aligned cuts
 * the lead-in silence, and MatchLevelledTake then looks for the take length whose levelled samples
 * equal the rest. For a feed built by MarkedFeed::From, MatchLevelledFeed tries each starting
 * place and relies on Hear to step over silence that was put in between.
 */
#include "tests/app/SampleMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Normality.h"

namespace e2e {

std::optional<std::vector<int16_t>> Aligned(const std::vector<int16_t>& played,
                                            const std::vector<int16_t>& expected) {
  auto firstSound = [](const std::vector<int16_t>& s) {
    return std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin();
  };
  // Only the surplus silence goes: with first sounds at 5000 in played and 200 in expected, 4800
  // samples are dropped and expected's own 200 stay. A negative offset means played sounds too
  // early to line up.
  ptrdiff_t offset = firstSound(played) - firstSound(expected);
  if (offset < 0 || offset > static_cast<ptrdiff_t>(played.size())) {
    return std::nullopt;
  }
  return std::vector<int16_t>(played.begin() + offset, played.end());
}

int MatchLevelledTake(const std::vector<int16_t>& played, const std::vector<int16_t>& input) {
  for (int buffers = 1; buffers <= 73; ++buffers) {
    size_t n = static_cast<size_t>(buffers) * kBufferSamples;
    if (played.size() < n) {
      break;
    }
    // Levelled anew for each length, since the loudest sample, and so the factor, can change with
    // every added buffer. Past the end of input the take stays zero.
    std::vector<int16_t> take(n, 0);
    std::copy_n(input.begin(), std::min(n, input.size()), take.begin());
    app::LevelSamples(take);
    if (std::equal(take.begin(), take.end(), played.begin()) &&
        std::all_of(played.begin() + static_cast<ptrdiff_t>(n), played.end(),
                    [](int16_t s) { return s == 0; })) {
      return buffers;
    }
  }
  return 0;
}

Hearing Hear(const std::vector<int16_t>& played, const std::function<int16_t(size_t)>& expected,
             size_t count, size_t settles) {
  Hearing hearing;
  bool inGap = false;
  size_t i = 0;
  while (i < played.size() && hearing.Heard < count) {
    // Equality is tested before silence, so an expected zero is heard and not taken for a gap.
    // Expecting 5, 6, 7 and playing 5, 0, 0, 6, 7 gives Heard 3, Gaps 1, GapSamples 2, End 5.
    if (hearing.Heard < settles || played[i] == expected(hearing.Heard)) {
      ++hearing.Heard;
      inGap = false;
    } else if (played[i] == 0) {
      hearing.Gaps += inGap ? 0 : 1;
      ++hearing.GapSamples;
      inGap = true;
    } else {
      break;
    }
    ++i;
  }
  hearing.End = i;
  return hearing;
}

std::vector<int16_t> MarkedFeed::From(const std::vector<int16_t>& speech, size_t samples) {
  std::vector<int16_t> feed;
  while (!speech.empty() && feed.size() < samples) {
    feed.insert(feed.end(), speech.begin(), speech.end());
  }
  feed.resize(samples);
  for (size_t i = 0; i < feed.size(); ++i) {
    int hum = static_cast<int>(400.0 + 200.0 * std::sin(static_cast<double>(i) * 0.05));
    int value = std::clamp(feed[i] / 2 + hum, -(MarkPeak - 1), MarkPeak - 1);
    // No sample is left at zero, so a zero in the playback of this feed can only be a gap.
    feed[i] = static_cast<int16_t>(i % MarkEvery == 0 ? MarkPeak : (value == 0 ? 1 : value));
  }
  return feed;
}

int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed,
                      size_t settles) {
  const double factor = static_cast<double>(app::kLevelPeak) / MarkedFeed::MarkPeak;
  auto levelled = [&](size_t at) {
    return static_cast<int16_t>(app::RoundHalfEven(feed[at % feed.size()] * factor));
  };
  if (played.size() <= settles || feed.empty()) {
    return 0;
  }
  for (size_t start = 0; start < feed.size(); ++start) {
    // One comparison rules out most starts before the costlier hearing of a whole buffer.
    if (levelled(start + settles) != played[settles]) {
      continue;
    }
    auto expected = [&](size_t j) { return levelled(start + j); };
    if (Hear(played, expected, kBufferSamples, settles).Heard < kBufferSamples) {
      continue;
    }
    Hearing hearing = Hear(played, expected, SIZE_MAX, settles);
    std::printf("the take from sample %zu of the feed: %zu samples heard, %d gaps of %zu\n", start,
                hearing.Heard, hearing.Gaps, hearing.GapSamples);
    EXPECT_EQ(hearing.End, played.size()) << "played differs from the take";
    EXPECT_EQ(hearing.Heard % kBufferSamples, 0u) << "not whole buffers";
    return hearing.End == played.size() && hearing.Heard % kBufferSamples == 0
               ? static_cast<int>(hearing.Heard / kBufferSamples)
               : 0;
  }
  return 0;
}

}  // namespace e2e
