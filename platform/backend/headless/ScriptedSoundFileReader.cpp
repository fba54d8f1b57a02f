/*
 * Hands out sound results stored by path and logs each read. One mutex guards both the results and
 * the log, so a test can set sounds while another thread reads.
 */
#include "platform/backend/headless/ScriptedSoundFileReader.h"

namespace platform::headless {

void ScriptedSoundFileReader::SetSound(const std::string& path, std::vector<int16_t> samples) {
  SoundFileResult result;
  result.Samples = std::move(samples);
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = std::move(result);
}

void ScriptedSoundFileReader::SetError(const std::string& path, SoundFileError error,
                                       std::string detail) {
  // A new result replaces whatever was set for the path, samples included.
  SoundFileResult result;
  result.Error = error;
  result.Detail = std::move(detail);
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = std::move(result);
}

std::vector<std::string> ScriptedSoundFileReader::Reads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_;
}

SoundFileResult ScriptedSoundFileReader::Read(const std::string& path, size_t maxSamples) {
  std::lock_guard<std::mutex> lock(mutex_);
  reads_.push_back(path);
  auto it = files_.find(path);
  if (it == files_.end()) {
    SoundFileResult missing;
    missing.Error = SoundFileError::Missing;
    return missing;
  }
  // Works on a copy, so a cut does not shorten the stored sound: 10 samples read with a limit of 4
  // give 4 and Cut, and a later read with limit 10 gives all 10.
  SoundFileResult result = it->second;
  if (result.Samples.size() > maxSamples) {
    result.Samples.resize(maxSamples);
    result.Cut = true;
  }
  return result;
}

}  // namespace platform::headless
