#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>

#include "platform/LoopDriver.h"

namespace platform::sdl {

// The loop driver of real runs: SDL's event queue is the native queue, SDL's wait is the
// sleep, and a user event pushed from any thread is the wake-up. The caller must have
// initialised SDL's event subsystem.
class SdlLoopDriver final : public LoopDriver {
 public:
  SdlLoopDriver();

  Micros Now() override;
  void PumpNative(EventLoop& loop) override;
  void Wait(std::optional<Micros> timeout) override;
  void Wake() override;

  // Receives every native event but the driver's own wake-ups, on the GUI thread.
  using Router = std::function<void(EventLoop&, const SDL_Event&)>;
  void SetRouter(Router router) { router_ = std::move(router); }

 private:
  Router router_;
  Uint32 wakeEvent_;
  std::atomic<bool> wakePending_{false};
  Uint64 frequency_;
  Micros lastPump_{-1000000};  // long ago
};

}  // namespace platform::sdl
