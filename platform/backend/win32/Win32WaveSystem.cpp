/*
 * Refuses inconsistent formats before a device is opened, and turns result codes into texts,
 * preferring the detail a failure left in the shared store.
 */
#include "platform/backend/win32/Win32WaveSystem.h"

#include "platform/backend/win32/Win32WaveErrors.h"
#include "platform/backend/win32/Win32WaveThread.h"

namespace platform::win32 {

Win32WaveSystem::Win32WaveSystem()
    : details_(std::make_shared<WaveErrorDetails>()), thread_(std::make_unique<WaveThread>()) {}

// Defaulted here because unique_ptr needs the complete WaveThread to delete it, and the header
// only forward-declares that type.
Win32WaveSystem::~Win32WaveSystem() = default;

int Win32WaveSystem::RunningThreads() const {
  return thread_->Running();
}

std::string Win32WaveSystem::Text(bool capture, WaveResult code) const {
  std::string detail = details_->Detail(capture, code);
  return detail.empty() ? WaveResultText(code) : detail;
}

WaveResult Win32WaveSystem::CheckFormat(bool capture, const WAVEFORMATEX& format) {
  if (IsConsistentPcm(format)) {
    return waveerr::NoError;
  }
  // Stored under the same direction and code that Text looks up later.
  details_->Set(capture, waveerr::BadFormat, MmResultText(capture, WAVERR_BADFORMAT));
  return waveerr::BadFormat;
}

}  // namespace platform::win32
