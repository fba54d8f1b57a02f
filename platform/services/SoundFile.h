#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The program's one sound format: signed 16-bit mono at this rate.
inline constexpr int kSoundFileRate = 22050;

enum class SoundFileError {
  None,
  Missing,     // no such file
  Unreadable,  // it exists, but cannot be opened or read (permissions, an I/O error)
  NotSound,    // a folder, a device, a pipe, or a file of no sound format the reader knows
  Damaged,     // a sound format, but its data is broken
  Empty,       // a sound file with no samples in it
};

struct SoundFileResult {
  SoundFileError Error = SoundFileError::None;
  // The decoder's own words about the fault, when it has any (may be empty).
  std::string Detail;
  // Mono, 16-bit, kSoundFileRate: the channels mixed down (averaged) and resampled by a real
  // resampler, scaled down as a whole where that alone keeps it from clipping. At most the
  // maxSamples asked for; empty on an error.
  std::vector<int16_t> Samples;
  // The sound went on past maxSamples; what lies behind was dropped.
  bool Cut = false;
};

// A result that says only what went wrong.
inline SoundFileResult SoundFileFailure(SoundFileError error, std::string detail) {
  SoundFileResult result;
  result.Error = error;
  result.Detail = std::move(detail);
  return result;
}

// The seam to a sound-file decoder (libsndfile with a resampler on Linux, the system's own
// decoders on Windows, a scripted reader in tests).
//
// Contract:
// - Read runs on the calling thread and returns an error value, never throws for bad input.
// - Bounded: it never blocks on a pipe or a device (anything but a regular file is NotSound,
//   refused before it is opened for reading), and it decodes no more of the input than
//   maxSamples need (plus a block), so a huge or endless file costs no more than a long one.
//   A file that changes while it is read gives what could be read, or Damaged.
// - Paths are UTF-8.
class SoundFileReader {
 public:
  virtual ~SoundFileReader() = default;
  virtual SoundFileResult Read(const std::string& path, size_t maxSamples) = 0;
};

// The reader of this run (installed through ServicesScope); null when none is.
SoundFileReader* InstalledSoundFileReader();
void SetSoundFileReader(SoundFileReader* reader);

}  // namespace platform
