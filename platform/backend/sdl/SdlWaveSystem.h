#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"
#include "platform/services/WaveOpening.h"

namespace platform::sdl {

// Wave devices on SDL's audio: the default playback and capture devices (or a numbered one)
// of whatever driver SDL picks, honouring SDL's own environment (SDL_AUDIODRIVER, the disk
// driver's SDL_DISKAUDIOFILE, SDL_DISKAUDIOFILEIN and SDL_DISKAUDIODELAY, ...). SDL's audio
// subsystem is started at the first open and stopped when the system is destroyed, which
// must happen after every device it opened is gone.
//
// SDL's audio thread only copies bytes between the device and the queued buffers, under the
// device's lock, and posts the done/data notifications to the GUI thread. A device that SDL
// stops while open (unplugged, server gone, the disk file unwritable) is noticed within a
// quarter of a second by a timer on the notification loop, one whose thread has not called
// back for the wave-device hang limit by the same timer: it gives back every queued buffer
// and answers DeviceLost from then on. Closing never waits on the GUI thread: SDL's device is
// paused there and closed on a thread of its own.
class SdlWaveSystem final : public WaveSystem {
 public:
  SdlWaveSystem() = default;
  ~SdlWaveSystem() override;
  SdlWaveSystem(const SdlWaveSystem&) = delete;
  SdlWaveSystem& operator=(const SdlWaveSystem&) = delete;

  WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                     const WAVEFORMATEX& format, WaveNotify notify) override;
  WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                    const WAVEFORMATEX& format, WaveNotify notify) override;
  std::string OutErrorText(WaveResult code) override { return details_.Text(false, code); }
  std::string InErrorText(WaveResult code) override { return details_.Text(true, code); }

  // The details of the last failures, for the devices.
  WaveErrorDetails& Details() { return details_; }
  // Remembers SDL's detail for the last failure with `code`.
  void SetDetail(bool capture, WaveResult code, std::string detail) {
    details_.Set(capture, code, std::move(detail));
  }
  // GUI thread. Closes SDL device `id`, already paused so that its callback runs no more, on a
  // thread of its own: SDL's close waits for the device's thread, which first sleeps two
  // device periods, and for a driver that does not answer.
  void CloseLater(SDL_AudioDeviceID id);

 private:
  // BadFormat (with the reason) unless SDL can take the format as it stands.
  WaveResult CheckFormat(bool capture, const WAVEFORMATEX& format);
  // Starts SDL's audio subsystem once; NoDriver with SDL's reason when it cannot.
  WaveResult Init(bool capture);
  // What opening takes in either direction: the format checked, SDL's audio started, a
  // `Device` made and opened (SDL's reason kept when it fails), the open notification posted.
  template <class Device, class Interface>
  WaveResult OpenDevice(bool capture, std::unique_ptr<Interface>& device, int32_t deviceId,
                        const WAVEFORMATEX& format, WaveNotify notify);

  struct Closer {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  // Joins the closers that are done; with `limit`, waits that long for the rest and leaves
  // those that still wait on their driver.
  void JoinClosers(std::chrono::milliseconds limit);

  bool initialised_ = false;
  WaveErrorDetails details_;
  std::vector<Closer> closers_;
};

template <class Device, class Interface>
WaveResult SdlWaveSystem::OpenDevice(bool capture, std::unique_ptr<Interface>& device,
                                     int32_t deviceId, const WAVEFORMATEX& format,
                                     WaveNotify notify) {
  device.reset();
  if (WaveResult r = CheckFormat(capture, format)) {
    return r;
  }
  if (WaveResult r = Init(capture)) {
    return r;
  }
  return OpenAndHandOver(
      capture, device, std::make_unique<Device>(*this, format, notify),
      [deviceId](Device& made, std::string& detail) { return made.Open(deviceId, detail); }, notify,
      details_);
}

}  // namespace platform::sdl
