#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The bytes of a RIFF WAVE file holding `samples`: signed 16-bit little-endian PCM, one
// channel, `rate` frames a second, a 44-byte header.
std::vector<uint8_t> WavFileBytes(std::span<const int16_t> samples, int rate);

}  // namespace platform
