#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// What every sound-file backend shares once it has decoded frames as floats (full scale 1.0).

// Appends the mono mix of `frames` interleaved frames of `channels` channels to `mono`: the
// average of the channels, so no sum can clip.
void AppendMonoMix(std::span<const float> interleaved, int channels, std::vector<float>& mono);

// 16-bit samples of `mono`, 1.0 being 32768 (as decoders read 16-bit data, so such data comes
// back exactly), rounded to the nearest; where a sample would lie beyond -32768..32767 (a
// resampler's overshoot, a float file), the whole sound is scaled down so that its peak just
// fits: nothing clips, and the shape is kept.
std::vector<int16_t> ToSamples16(std::span<const float> mono);

}  // namespace platform
