#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/DeviceStream.h"
#include "audio/StreamBase.h"
#include "platform/services/WaveDevice.h"

namespace audio {

class TAudioIn;

// How a capture stream talks to its device.
struct CaptureDirection {
  using Stream = TAudioIn;
  using Device = platform::WaveInDevice;

  static constexpr uint32_t BufferMessage = platform::MM_WIM_DATA;
  static constexpr uint32_t OpenMessage = platform::MM_WIM_OPEN;
  static constexpr uint32_t CloseMessage = platform::MM_WIM_CLOSE;
  static constexpr const char* AlreadyOpenText = "Wave Input device is already open";

  static std::string ErrorText(platform::WaveResult code) { return InputErrorText(code); }
  static platform::WaveResult Open(std::unique_ptr<Device>& device, int32_t deviceId,
                                   const platform::WAVEFORMATEX& format,
                                   platform::WaveNotify notify) {
    return platform::Wave().OpenIn(device, deviceId, format, notify);
  }
  static platform::WaveResult Queue(Device& device, platform::WAVEHDR* header) {
    return device.AddBuffer(header);
  }
  // Recording stops, and what is still queued comes back, before the device closes.
  static void Close(Device& device) {
    device.Reset();
    device.Close();
  }
};

// Brings a capture device's notifications to its stream.
using TCallBackWinIn = TCallBackWin<CaptureDirection>;

// Records sound: keeps NumBuffers empty buffers queued on the device, hands each filled one
// to OnBufferFilled and queues it again when the handler takes it.
class TAudioIn : public TDeviceStream<CaptureDirection> {
 public:
  explicit TAudioIn(platform::TComponent* owner);

  // Start starts recording and queues all NumBuffers buffers; StopImmediately drops the
  // buffers on the device; StopWhenDrained takes them back undelivered, then closes.

  TBufferEvent OnBufferFilled;

 protected:
  virtual bool DeliverBuffer(uint8_t* buffer, int32_t size);
  bool BeginStreaming();

 private:
  friend class TDeviceStream<CaptureDirection>;
  bool ExpectsBuffer() const { return queuedCount_ > 0; }
  void TakeBack();
  void BufferQueued(int32_t slot);
  void BufferRefused() {}

  // The slots on the device, oldest first: the device gives them back in this order.
  std::array<int32_t, MaxBuffers> queued_{};
  int32_t queuedHead_ = 0;
  int32_t queuedCount_ = 0;
};

extern template class TCallBackWin<CaptureDirection>;
extern template class TDeviceStream<CaptureDirection>;

}  // namespace audio
