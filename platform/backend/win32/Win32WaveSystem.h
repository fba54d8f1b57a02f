#pragma once

#include <memory>
#include <string>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"
#include "platform/services/WaveOpening.h"

namespace platform::win32 {

class WaveThread;

// Wave devices on Windows' waveform audio (winmm). A playback buffer is given back once
// winmm has played it out, so MM_WOM_DONE means heard; Reset gives every buffer back at once;
// a device that refuses buffers or stops moving sound for a few seconds is reported lost.
// The error texts are winmm's own.
//
// Threads: every call runs on the GUI thread and returns without waiting for winmm, except
// an open, which waits for winmm's answer for two seconds at most. One thread of the system's
// own talks to winmm for all its devices and posts their notifications to the event loop; it
// runs only while a device is open.
class Win32WaveSystem final : public WaveSystem {
 public:
  Win32WaveSystem();
  ~Win32WaveSystem() override;
  Win32WaveSystem(const Win32WaveSystem&) = delete;
  Win32WaveSystem& operator=(const Win32WaveSystem&) = delete;

  WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                     const WAVEFORMATEX& format, WaveNotify notify) override;
  WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                    const WAVEFORMATEX& format, WaveNotify notify) override;
  std::string OutErrorText(WaveResult code) override { return Text(false, code); }
  std::string InErrorText(WaveResult code) override { return Text(true, code); }

  // How many threads of its own run: two from the first open until winmm has closed the last
  // device, none otherwise.
  int RunningThreads() const;

 private:
  // winmm's own words for the last failure with `code` where it gave some, else the fixed text.
  std::string Text(bool capture, WaveResult code) const;
  // A format winmm would refuse is refused before asking it, in winmm's words.
  WaveResult CheckFormat(bool capture, const WAVEFORMATEX& format);
  // Opens a Device (a WinmmDevice) on the device thread and hands it to `device`.
  template <class Device, class Interface>
  WaveResult Open(bool capture, std::unique_ptr<Interface>& device, int32_t deviceId,
                  const WAVEFORMATEX& format, WaveNotify notify) {
    device.reset();
    if (WaveResult r = CheckFormat(capture, format)) {
      return r;
    }
    return OpenAndHandOver(
        capture, device, std::make_unique<Device>(format, notify, details_),
        [&](Device& made, std::string& detail) { return made.Open(*thread_, deviceId, detail); },
        notify, *details_);
  }

  // Shared with the devices' state, which may outlive a device that winmm is still closing.
  std::shared_ptr<WaveErrorDetails> details_;
  std::unique_ptr<WaveThread> thread_;
};

}  // namespace platform::win32
