#pragma once

#include <type_traits>
#include <utility>

#include "platform/services/WaveDevice.h"

namespace platform {

// A device's public face in one direction (Interface: WaveOutDevice or WaveInDevice) on a
// backend's core that serves both. The calls both directions answer alike go to the core's
// DoPrepare, DoUnprepare and DoClose; the direction adds only what is its own.
template <class Interface, class Core>
class WaveDeviceFront : public Interface, protected Core {
 public:
  static constexpr bool Capture = std::is_same_v<Interface, WaveInDevice>;

  WaveResult Prepare(WAVEHDR* header) final { return this->DoPrepare(header); }
  WaveResult Unprepare(WAVEHDR* header) final { return this->DoUnprepare(header); }
  WaveResult Close() final { return this->DoClose(); }

 protected:
  template <class... Args>
  explicit WaveDeviceFront(Args&&... args) : Core(std::forward<Args>(args)...) {}
};

}  // namespace platform
