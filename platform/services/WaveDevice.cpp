/*
 * Gives each result code a fixed sentence, tests whether the fields of a PCM format agree, and
 * holds the process's current wave system. Wave() returns the installed system or a built-in one
 * whose opens fail, so callers get a usable reference without testing for null.
 */
#include "platform/services/WaveDevice.h"

namespace platform {

std::string WaveResultText(WaveResult code) {
  switch (code) {
    case waveerr::NoError:
      return "The sound device reported no error.";
    case waveerr::BadDeviceId:
      return "There is no sound device with the number asked for.";
    case waveerr::NoDriver:
      return "No sound system could be started on this computer.";
    case waveerr::NoDevice:
      return "No sound device could be opened. Check that one is connected and enabled.";
    case waveerr::Allocated:
      return "The sound device is busy. Close other programs that use it and try again.";
    case waveerr::InvalidHandle:
      return "The sound device is not open.";
    case waveerr::NoMemory:
      return "There is not enough memory for the sound device.";
    case waveerr::InvalidParam:
      return "A sound buffer given to the device was not valid.";
    case waveerr::BadFormat:
      return "The sound device does not support the sound format asked for.";
    case waveerr::StillPlaying:
      return "Sound buffers are still queued on the device.";
    case waveerr::Unprepared:
      return "A sound buffer was not prepared for the device.";
    case waveerr::DeviceLost:
      return "The sound device was disconnected or stopped working.";
    // Unspecified has no case of its own and ends here, as does any number outside the list.
    default:
      return "The sound device reported an unexpected error.";
  }
}

bool IsConsistentPcm(const WAVEFORMATEX& format) {
  // A zero rate has to be refused here: with AvgBytesPerSec also 0 it would pass the product test
  // at the end.
  if (format.FormatTag != WAVE_FORMAT_PCM || format.SamplesPerSec == 0) {
    return false;
  }
  if (format.Channels != 1 && format.Channels != 2) {
    return false;
  }
  if (format.BitsPerSample != 8 && format.BitsPerSample != 16) {
    return false;
  }
  // Bytes in one sample frame: 16-bit stereo gives 2 * 16 / 8 = 4, so 44100 frames a second need
  // AvgBytesPerSec 176400.
  uint32_t align = format.Channels * format.BitsPerSample / 8u;
  // The product is taken in 64 bits because 32 could wrap: 4 * 0x40000000 would become 0 and match
  // a byte rate of 0.
  return format.BlockAlign == align && static_cast<uint64_t>(format.AvgBytesPerSec) ==
                                           static_cast<uint64_t>(align) * format.SamplesPerSec;
}

namespace {

// Stands in until a backend is installed, so a stream reports "no sound system" instead of
// crashing in a program (or test) that never set one up.
class NoWaveSystem final : public WaveSystem {
 public:
  WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t, const WAVEFORMATEX&,
                     WaveNotify) override {
    // A device the caller still held in the pointer is destroyed here, so a failed open leaves it
    // empty.
    device.reset();
    return waveerr::NoDriver;
  }
  WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t, const WAVEFORMATEX&,
                    WaveNotify) override {
    device.reset();
    return waveerr::NoDriver;
  }
  std::string OutErrorText(WaveResult code) override { return WaveResultText(code); }
  std::string InErrorText(WaveResult code) override { return WaveResultText(code); }
};

NoWaveSystem noWaveSystem;
// Null selects the object above. The pointer is not owned, so it must be cleared before the system
// it names is destroyed.
WaveSystem* installed = nullptr;

}  // namespace

// The choice is made on each call; a reference kept across SetWaveSystem still names the earlier
// system.
WaveSystem& Wave() {
  return installed != nullptr ? *installed : noWaveSystem;
}

void SetWaveSystem(WaveSystem* system) {
  installed = system;
}

}  // namespace platform
