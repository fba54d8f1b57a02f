#pragma once

#include <utility>

#include "platform/services/WaveDevice.h"

namespace platform {

// A device's public face in one direction (Interface: WaveOutDevice or WaveInDevice) on a
// core that serves both (WaveDeviceCore, or a test's own): every call goes to the core's
// DoPrepare, DoUnprepare, DoQueue, DoPause, DoStart, DoReset, DoClose or DoGetPosition.
template <class Interface, class Core>
class WaveDeviceFront;

template <class Core>
class WaveDeviceFront<WaveOutDevice, Core> : public WaveOutDevice, protected Core {
 public:
  static constexpr bool Capture = false;

  WaveResult Prepare(WAVEHDR* header) final { return this->DoPrepare(header); }
  WaveResult Unprepare(WAVEHDR* header) final { return this->DoUnprepare(header); }
  WaveResult Write(WAVEHDR* header) final { return this->DoQueue(header); }
  WaveResult Pause() final { return this->DoPause(true); }
  WaveResult Restart() final { return this->DoPause(false); }
  WaveResult Reset() final { return this->DoReset(); }
  WaveResult Close() final { return this->DoClose(); }
  WaveResult GetPosition(uint64_t& samples) final { return this->DoGetPosition(samples); }

  template <class... Args>
  explicit WaveDeviceFront(Args&&... args) : Core(false, std::forward<Args>(args)...) {}
};

template <class Core>
class WaveDeviceFront<WaveInDevice, Core> : public WaveInDevice, protected Core {
 public:
  static constexpr bool Capture = true;

  WaveResult Prepare(WAVEHDR* header) final { return this->DoPrepare(header); }
  WaveResult Unprepare(WAVEHDR* header) final { return this->DoUnprepare(header); }
  WaveResult AddBuffer(WAVEHDR* header) final { return this->DoQueue(header); }
  WaveResult Start() final { return this->DoStart(); }
  WaveResult Reset() final { return this->DoReset(); }
  WaveResult Close() final { return this->DoClose(); }
  WaveResult GetPosition(uint64_t& samples) final { return this->DoGetPosition(samples); }

  template <class... Args>
  explicit WaveDeviceFront(Args&&... args) : Core(true, std::forward<Args>(args)...) {}
};

}  // namespace platform
