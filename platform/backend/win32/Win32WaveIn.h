#pragma once

#include <memory>
#include <string>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"

namespace platform::win32 {

class WaveThread;
class WaveInCore;

// A capture device on winmm. winmm records into the device's own chunks, which are copied
// into the added buffers in order; a full buffer comes back at once.
class Win32WaveIn final : public WaveInDevice {
 public:
  Win32WaveIn(const WAVEFORMATEX& format, WaveNotify notify,
              std::shared_ptr<WaveErrorDetails> details);
  ~Win32WaveIn() override;

  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail);

  WaveResult Prepare(WAVEHDR* header) override;
  WaveResult Unprepare(WAVEHDR* header) override;
  WaveResult AddBuffer(WAVEHDR* header) override;
  WaveResult Start() override;
  WaveResult Reset() override;
  WaveResult Close() override;
  WaveResult GetPosition(uint64_t& samples) override;

 private:
  std::shared_ptr<WaveInCore> core_;
};

}  // namespace platform::win32
