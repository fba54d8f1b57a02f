#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/DeviceStream.h"
#include "audio/StreamBase.h"
#include "platform/services/WaveDevice.h"

namespace audio {

class TAudioOut;

// How a playback stream talks to its device.
struct PlaybackDirection {
  using Stream = TAudioOut;
  using Device = platform::WaveOutDevice;

  static constexpr uint32_t BufferMessage = platform::MM_WOM_DONE;
  static constexpr uint32_t OpenMessage = platform::MM_WOM_OPEN;
  static constexpr uint32_t CloseMessage = platform::MM_WOM_CLOSE;
  static constexpr const char* AlreadyOpenText = "Wave output device is already open";

  static std::string ErrorText(platform::WaveResult code) { return OutputErrorText(code); }
  static platform::WaveResult Open(std::unique_ptr<Device>& device, int32_t deviceId,
                                   const platform::WAVEFORMATEX& format,
                                   platform::WaveNotify notify) {
    return platform::Wave().OpenOut(device, deviceId, format, notify);
  }
  static platform::WaveResult Queue(Device& device, platform::WAVEHDR* header) {
    return device.Write(header);
  }
  static void Close(Device& device) { device.Close(); }
};

// Brings a playback device's notifications to its stream.
using TCallBackWinOut = TCallBackWin<PlaybackDirection>;

// Plays sound supplied buffer by buffer through OnFillBuffer, keeping up to NumBuffers
// buffers on the device, and closes the device by itself once the callback declines and
// every queued buffer has been played.
class TAudioOut : public TDeviceStream<PlaybackDirection> {
 public:
  explicit TAudioOut(platform::TComponent* owner);

  // Start primes the device through OnFillBuffer and starts it (paused, if Paused is set);
  // StopImmediately halts the sound at once; StopWhenDrained plays out what is queued.

  bool Paused() const { return paused_; }
  void SetPaused(bool value);
  TBufferEvent OnFillBuffer;

 protected:
  virtual bool FillBuffer(int32_t index, int32_t size);
  bool OpenDevice(TAudioOut*& streamRef) override;
  bool BeginStreaming();

 private:
  friend class TDeviceStream<PlaybackDirection>;
  bool ExpectsBuffer() const { return true; }
  void TakeBack();
  void BufferQueued(int32_t /*slot*/) {}
  void BufferRefused();
  void UpdatePending() { pendingCount_ = fillCount_ - doneCount_ - unwritten_; }

  int32_t primed_ = 0;     // buffers filled inside Start
  int32_t unwritten_ = 0;  // filled buffers that never reached the device
};

extern template class TCallBackWin<PlaybackDirection>;
extern template class TDeviceStream<PlaybackDirection>;

}  // namespace audio
