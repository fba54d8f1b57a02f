#include "platform/backend/win32/Win32WaveSystem.h"

#include "platform/backend/win32/Win32WaveErrors.h"
#include "platform/backend/win32/Win32WaveIn.h"
#include "platform/backend/win32/Win32WaveOut.h"
#include "platform/backend/win32/Win32WaveThread.h"
#include "platform/services/WaveOpening.h"

namespace platform::win32 {

Win32WaveSystem::Win32WaveSystem()
    : details_(std::make_shared<WaveErrorDetails>()), thread_(std::make_unique<WaveThread>()) {}

Win32WaveSystem::~Win32WaveSystem() = default;

std::string Win32WaveSystem::Text(bool capture, WaveResult code) const {
  std::string detail = details_->Detail(capture, code);
  return detail.empty() ? WaveResultText(code) : detail;
}

WaveResult Win32WaveSystem::CheckFormat(bool capture, const WAVEFORMATEX& format) {
  if (IsConsistentPcm(format)) {
    return waveerr::NoError;
  }
  details_->Set(capture, waveerr::BadFormat, MmResultText(capture, WAVERR_BADFORMAT));
  return waveerr::BadFormat;
}

WaveResult Win32WaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                    const WAVEFORMATEX& format, WaveNotify notify) {
  device.reset();
  if (WaveResult r = CheckFormat(false, format)) {
    return r;
  }
  return OpenAndHandOver(
      false, device, std::make_unique<Win32WaveOut>(format, notify, details_),
      [&](Win32WaveOut& made, std::string& detail) {
        return made.Open(*thread_, deviceId, detail);
      },
      notify, *details_);
}

WaveResult Win32WaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                   const WAVEFORMATEX& format, WaveNotify notify) {
  device.reset();
  if (WaveResult r = CheckFormat(true, format)) {
    return r;
  }
  return OpenAndHandOver(
      true, device, std::make_unique<Win32WaveIn>(format, notify, details_),
      [&](Win32WaveIn& made, std::string& detail) { return made.Open(*thread_, deviceId, detail); },
      notify, *details_);
}

}  // namespace platform::win32
