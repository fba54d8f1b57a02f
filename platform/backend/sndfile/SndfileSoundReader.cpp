#include "platform/backend/sndfile/SndfileSoundReader.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/sndfile/RegularFile.h"
#include "platform/backend/sndfile/StreamResampler.h"
#include "platform/services/SoundConversion.h"

namespace platform::sndfile {

namespace {

// Floats decoded per read, whatever the channels: a block of a stereo file is 8192 frames.
constexpr size_t kBlockValues = 16384;
// Input frames beyond the exact need that a read takes, for the converter's filter to reach.
constexpr double kConverterReach = 256.0;

// libsndfile's fault codes beyond its four public ones are all details of a broken file.
SoundFileError ErrorOfSndfile(int code) {
  switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
      return SoundFileError::NotSound;
    case SF_ERR_SYSTEM:
      return SoundFileError::Unreadable;
    default:
      return SoundFileError::Damaged;
  }
}

struct SndfileCloser {
  void operator()(SNDFILE* sound) const { sf_close(sound); }
};
using SoundHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

}  // namespace

SoundFileResult SndfileSoundReader::Read(const std::string& path, size_t maxSamples) {
  RegularFile file(path);
  if (file.Descriptor() < 0) {
    return SoundFileFailure(file.Error(), file.Detail());
  }
  SF_INFO info{};
  // The descriptor stays ours (closed by `file`, after the handle).
  SoundHandle sound(sf_open_fd(file.Descriptor(), SFM_READ, &info, SF_FALSE));
  if (!sound) {
    return SoundFileFailure(ErrorOfSndfile(sf_error(nullptr)), sf_strerror(nullptr));
  }
  if (info.channels <= 0) {
    return SoundFileFailure(SoundFileError::Damaged, "the file declares no channels");
  }
  StreamResampler resampler(info.samplerate, kSoundFileRate);
  if (!resampler.Ready()) {
    return SoundFileFailure(SoundFileError::Damaged, resampler.Error());
  }

  const size_t channels = static_cast<size_t>(info.channels);
  const size_t framesPerBlock = std::max<size_t>(1, kBlockValues / channels);
  std::vector<float> block(framesPerBlock * channels);
  std::vector<float> mono;
  mono.reserve(framesPerBlock);
  std::vector<float> output;
  bool anyFrames = false;
  // One sample past the limit is the evidence that the sound goes on: reading stops there.
  while (output.size() <= maxSamples) {
    // No more than the samples still wanted need (and the converter's reach), so a tiny rate
    // turned into a long sound costs no more than the limit.
    const double wanted = (static_cast<double>(maxSamples - output.size()) + 1.0) *
                              static_cast<double>(info.samplerate) / kSoundFileRate +
                          kConverterReach;
    const size_t toRead =
        wanted < static_cast<double>(framesPerBlock) ? static_cast<size_t>(wanted) : framesPerBlock;
    const sf_count_t got =
        sf_readf_float(sound.get(), block.data(), static_cast<sf_count_t>(toRead));
    if (int fault = sf_error(sound.get()); fault != SF_ERR_NO_ERROR) {
      return SoundFileFailure(
          fault == SF_ERR_SYSTEM ? SoundFileError::Unreadable : SoundFileError::Damaged,
          sf_strerror(sound.get()));
    }
    const size_t frames = got > 0 ? static_cast<size_t>(got) : 0;
    anyFrames = anyFrames || frames > 0;
    const bool ended = frames == 0;
    mono.clear();
    AppendMonoMix(std::span<const float>(block.data(), frames * channels), info.channels, mono);
    if (!resampler.Process(mono, ended, output)) {
      return SoundFileFailure(SoundFileError::Damaged, resampler.Error());
    }
    if (ended) {
      break;
    }
  }
  if (!anyFrames) {
    return SoundFileFailure(SoundFileError::Empty, "the file holds no samples");
  }
  if (output.empty()) {
    // A few frames at a high rate may not make one sample at the program's rate.
    return SoundFileFailure(SoundFileError::Empty, "the sound is too short for one sample at " +
                                                       std::to_string(kSoundFileRate) + " Hz");
  }
  SoundFileResult result;
  if (output.size() > maxSamples) {
    result.Cut = true;
    output.resize(maxSamples);
  }
  result.Samples = ToSamples16(output);
  return result;
}

}  // namespace platform::sndfile
