#pragma once

#include "platform/services/WaveDevice.h"

namespace test_support {

// The format the program's streams open with: mono, 16-bit PCM at 22050 Hz.
inline platform::WAVEFORMATEX Mono16Format() {
  platform::WAVEFORMATEX format;
  format.FormatTag = platform::WAVE_FORMAT_PCM;
  format.Channels = 1;
  format.SamplesPerSec = 22050;
  format.BitsPerSample = 16;
  format.BlockAlign = 2;
  format.AvgBytesPerSec = 44100;
  return format;
}

}  // namespace test_support
