#include "platform/backend/sdl/SdlLoopDriver.h"

#include <climits>

namespace platform::sdl {

SdlLoopDriver::SdlLoopDriver()
    : wakeEvent_(SDL_RegisterEvents(1)), frequency_(SDL_GetPerformanceFrequency()) {}

Micros SdlLoopDriver::Now() {
  Uint64 ticks = SDL_GetPerformanceCounter();
  return Micros(static_cast<int64_t>(ticks / frequency_ * 1000000 +
                                     ticks % frequency_ * 1000000 / frequency_));
}

void SdlLoopDriver::PumpNative(EventLoop& loop) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    if (event.type == wakeEvent_) {
      wakePending_.store(false);
      continue;
    }
    if (router_) {
      router_(loop, event);
    }
  }
}

void SdlLoopDriver::Wait(std::optional<Micros> timeout) {
  if (!timeout) {
    SDL_WaitEvent(nullptr);
    return;
  }
  // Round up: waking early would only make the loop spin until the timer is due.
  int64_t ms = (timeout->count() + 999) / 1000;
  if (ms <= 0) {
    return;
  }
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms > INT_MAX ? INT_MAX : ms));
}

void SdlLoopDriver::Wake() {
  if (wakePending_.exchange(true)) {
    return;  // one wake-up event in the queue is enough
  }
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

}  // namespace platform::sdl
