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
  float peak = 0.0F;
  for (float s : mono) {
    if (std::isfinite(s)) {
      peak = std::max(peak, std::fabs(s));
    }
  }
  // 32767 is the largest magnitude both signs can take.
  const double fullScale = 32767.0;
  const double gain = peak > 1.0F ? fullScale / static_cast<double>(peak) : fullScale;
  std::vector<int16_t> samples;
  samples.reserve(mono.size());
  for (float s : mono) {
    double value = std::isfinite(s) ? std::nearbyint(static_cast<double>(s) * gain) : 0.0;
    samples.push_back(static_cast<int16_t>(std::clamp(value, -fullScale, fullScale)));
  }
  return samples;
}

}  // namespace platform
