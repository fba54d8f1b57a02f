#include "platform/services/SoundConversion.h"

#include <algorithm>
#include <cmath>

namespace platform {

void AppendMonoMix(std::span<const float> interleaved, int channels, std::vector<float>& mono) {
  if (channels <= 0) {
    return;
  }
  const size_t width = static_cast<size_t>(channels);
  const size_t frames = interleaved.size() / width;
  mono.reserve(mono.size() + frames);
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0.0;
    for (size_t c = 0; c < width; ++c) {
      sum += interleaved[f * width + c];
    }
    mono.push_back(static_cast<float>(sum / static_cast<double>(channels)));
  }
}

std::vector<int16_t> ToSamples16(std::span<const float> mono) {
  // Full scale is 32768, as decoders scale 16-bit data (v / 32768), so such data comes back
  // exactly; the two signs fit 32767 and 32768, and the gain drops where either side would
  // not, so nothing clips.
  constexpr double kFullScale = 32768.0;
  constexpr double kHighest = 32767.0;
  constexpr double kLowest = -32768.0;
  float highest = 0.0F;
  float lowest = 0.0F;
  for (float s : mono) {
    if (std::isfinite(s)) {
      highest = std::max(highest, s);
      lowest = std::min(lowest, s);
    }
  }
  double gain = kFullScale;
  if (static_cast<double>(highest) * gain > kHighest) {
    gain = kHighest / static_cast<double>(highest);
  }
  if (static_cast<double>(lowest) * gain < kLowest) {
    gain = kLowest / static_cast<double>(lowest);
  }
  std::vector<int16_t> samples;
  samples.reserve(mono.size());
  for (float s : mono) {
    const double value = std::isfinite(s) ? std::nearbyint(static_cast<double>(s) * gain) : 0.0;
    // The clamp only guards the rounding: the gain already keeps every value inside.
    samples.push_back(static_cast<int16_t>(std::clamp(value, kLowest, kHighest)));
  }
  return samples;
}

}  // namespace platform
