#include "platform/backend/sdl/SdlLoopDriver.h"

#include <climits>
#include <thread>

namespace platform::sdl {

SdlLoopDriver::SdlLoopDriver()
    : wakeEvent_(SDL_RegisterEvents(1)), frequency_(SDL_GetPerformanceFrequency()) {}

Micros SdlLoopDriver::Now() {
  Uint64 ticks = SDL_GetPerformanceCounter();
  return Micros(static_cast<int64_t>(ticks / frequency_ * 1000000 +
                                     ticks % frequency_ * 1000000 / frequency_));
}

void SdlLoopDriver::PumpNative(EventLoop& loop) {
  // SDL's wait has just pumped the window system's queue; pumping again at every unit of
  // work would cost a round trip each time, so at most once a millisecond.
  Micros now = Now();
  if (now - lastPump_ >= std::chrono::milliseconds(1)) {
    SDL_PumpEvents();
    lastPump_ = now;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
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
    lastPump_ = Now();
    return;
  }
  // Round up: waking early would only make the loop spin until the timer is due.
  int64_t ms = (timeout->count() + 999) / 1000;
  if (ms <= 0) {
    return;
  }
  Micros until = Now() + *timeout;
  int woken = SDL_WaitEventTimeout(nullptr, static_cast<int>(ms > INT_MAX ? INT_MAX : ms));
  lastPump_ = Now();  // SDL's wait pumps
  // SDL counts whole milliseconds and may give up to one early. Sleeping off the rest is
  // cheaper than another round of waiting and pumping for nothing.
  if (woken == 0 && lastPump_ < until && until - lastPump_ <= std::chrono::milliseconds(2)) {
    std::this_thread::sleep_for(until - lastPump_);
  }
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
