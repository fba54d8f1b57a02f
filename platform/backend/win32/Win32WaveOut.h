#pragma once

#include <memory>
#include <string>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"

namespace platform::win32 {

class WaveThread;
class WaveOutCore;

// A playback device on winmm. What is written is copied into the device's own chunks, which
// go to winmm in turn; a buffer comes back once winmm has played out the last chunk that
// holds its sound.
class Win32WaveOut final : public WaveOutDevice {
 public:
  Win32WaveOut(const WAVEFORMATEX& format, WaveNotify notify,
               std::shared_ptr<WaveErrorDetails> details);
  ~Win32WaveOut() override;

  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail);

  WaveResult Prepare(WAVEHDR* header) override;
  WaveResult Unprepare(WAVEHDR* header) override;
  WaveResult Write(WAVEHDR* header) override;
  WaveResult Pause() override;
  WaveResult Restart() override;
  WaveResult Reset() override;
  WaveResult Close() override;
  WaveResult GetPosition(uint64_t& samples) override;

 private:
  std::shared_ptr<WaveOutCore> core_;
};

}  // namespace platform::win32
