#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/services/LoopDriver.h"

namespace platform::sdl {

class X11Connection;

// The loop driver of real runs: SDL's event queue is the native queue. Until a window shows,
// SDL's wait is the sleep and a user event pushed from any thread is the wake-up. Once a
// window shows through X11, the driver sleeps on the X socket and a wake-up descriptor
// itself, and pumps SDL only when the socket stirs: a timer's wake-up then costs no reads of
// the window system. The caller must have initialised SDL's event subsystem, and keeps SDL
// up for the driver's lifetime.
class SdlLoopDriver final : public LoopDriver {
 public:
  SdlLoopDriver();
  ~SdlLoopDriver() override;
  SdlLoopDriver(const SdlLoopDriver&) = delete;
  SdlLoopDriver& operator=(const SdlLoopDriver&) = delete;

  Micros Now() override;
  void PumpNative(EventLoop& loop) override;
  void Wait(std::optional<Micros> timeout) override;
  void Wake() override;

  // Receives every native event but the driver's own wake-ups, on the GUI thread.
  using Router = std::function<void(EventLoop&, const SDL_Event&)>;
  void SetRouter(Router router) { router_ = std::move(router); }

  // True once the driver waits on the X connection itself.
  bool WaitsOnX11() const { return x11_ != nullptr; }

 private:
  void WaitInSdl(std::optional<Micros> timeout);
  void WaitOnX11(std::optional<Micros> timeout);
  void UseConnectionOf(Uint32 windowId);
  void DrainWakeFd();

  Router router_;
  Uint32 wakeEvent_;
  std::atomic<bool> wakePending_{false};
  Uint64 frequency_;
  Micros lastPump_{-1000000};    // long ago
  Micros quietSince_{-1000000};  // when the window system last had nothing for SDL
  bool pumpDue_ = false;
  bool connectionChecked_ = false;
  std::unique_ptr<X11Connection> x11_;
  int wakeFd_ = -1;
  std::atomic<bool> wakeByFd_{false};
};

}  // namespace platform::sdl
