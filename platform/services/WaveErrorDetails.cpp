/*
 * Keeps the latest failure detail for each direction and code under a mutex, and joins it to the
 * code's fixed text on request. CheckPcm stores its own reason here when it refuses a format.
 */
#include "platform/services/WaveErrorDetails.h"

#include "platform/services/WaveOpening.h"

namespace platform {

void WaveErrorDetails::Set(bool capture, WaveResult code, std::string detail) {
  std::lock_guard lock(mutex_);
  // Index 0 is playback, 1 capture. An empty detail also overwrites, so an older reason never
  // appears with a newer failure.
  details_[capture ? 1 : 0][code] = std::move(detail);
}

std::string WaveErrorDetails::Text(bool capture, WaveResult code) const {
  std::string text = WaveResultText(code);
  std::lock_guard lock(mutex_);
  const auto& details = details_[capture ? 1 : 0];
  auto it = details.find(code);
  if (it != details.end() && !it->second.empty()) {
    text += " (" + it->second + ")";
  }
  return text;
}

std::string WaveErrorDetails::Detail(bool capture, WaveResult code) const {
  std::lock_guard lock(mutex_);
  const auto& details = details_[capture ? 1 : 0];
  auto it = details.find(code);
  return it != details.end() ? it->second : std::string();
}

WaveResult CheckPcm(bool capture, const WAVEFORMATEX& format, WaveErrorDetails& details) {
  if (IsConsistentPcm(format)) {
    return waveerr::NoError;
  }
  details.Set(capture, waveerr::BadFormat,
              "only 8 or 16-bit PCM with one or two channels is supported");
  return waveerr::BadFormat;
}

}  // namespace platform
