#include "platform/backend/sdl/SdlLoopDriver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/backend/sdl/X11Connection.h"

namespace platform::sdl {

namespace {

using namespace std::chrono_literals;

// SDL turns some things into events only when pumped: signals (SIGTERM's quit), focus
// changes it defers, events other threads left queued. So while timers keep the loop
// waking, it pumps at least this often, however quiet the window system is.
constexpr Micros PumpAtLeastEvery = 250ms;

}  // namespace

SdlLoopDriver::SdlLoopDriver()
    : wakeEvent_(SDL_RegisterEvents(1)), frequency_(SDL_GetPerformanceFrequency()) {}

SdlLoopDriver::~SdlLoopDriver() {
  if (wakeFd_ >= 0) {
    close(wakeFd_);
  }
}

Micros SdlLoopDriver::Now() {
  Uint64 ticks = SDL_GetPerformanceCounter();
  return Micros(static_cast<int64_t>(ticks / frequency_ * 1000000 +
                                     ticks % frequency_ * 1000000 / frequency_));
}

void SdlLoopDriver::PumpNative(EventLoop& loop) {
  // A pump costs several reads of the window system's socket. After a wait that found the
  // window system quiet there is nothing to pump; while the loop is busy, at most once a
  // millisecond.
  Micros now = Now();
  if (pumpDue_ || now - quietSince_ >= 1ms || now - lastPump_ >= PumpAtLeastEvery) {
    if (x11_ != nullptr) {
      x11_->Pumping();
    }
    SDL_PumpEvents();
    lastPump_ = now;
    quietSince_ = now;
    pumpDue_ = false;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (event.type == wakeEvent_) {
      wakePending_.store(false);
      continue;
    }
    if (event.type == SDL_WINDOWEVENT && !connectionChecked_) {
      UseConnectionOf(event.window.windowID);
    }
    if (router_) {
      router_(loop, event);
    }
  }
}

void SdlLoopDriver::UseConnectionOf(Uint32 windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  if (window == nullptr) {
    return;
  }
  connectionChecked_ = true;  // all of SDL's windows share one connection
  std::unique_ptr<X11Connection> connection = X11Connection::Of(window);
  if (connection == nullptr) {
    return;  // not X11: SDL's wait goes on serving
  }
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    return;
  }
  wakeFd_ = fd;
  x11_ = std::move(connection);
  // From here a wake-up writes the descriptor. One pushed as an SDL event before still
  // reaches PumpNative, and a pending one is seen by the next wait.
  wakeByFd_.store(true);
}

void SdlLoopDriver::Wait(std::optional<Micros> timeout) {
  if (x11_ != nullptr) {
    WaitOnX11(timeout);
  } else {
    WaitInSdl(timeout);
  }
}

void SdlLoopDriver::WaitInSdl(std::optional<Micros> timeout) {
  if (!timeout) {
    SDL_WaitEvent(nullptr);
    lastPump_ = quietSince_ = Now();
    return;
  }
  // Round up: waking early would only make the loop spin until the timer is due.
  int64_t ms = (timeout->count() + 999) / 1000;
  if (ms <= 0) {
    return;
  }
  Micros until = Now() + *timeout;
  int woken = SDL_WaitEventTimeout(nullptr, static_cast<int>(ms > INT_MAX ? INT_MAX : ms));
  lastPump_ = quietSince_ = Now();  // SDL's wait pumps
  // SDL counts whole milliseconds and may give up to one early. Sleeping off the rest is
  // cheaper than another round of waiting and pumping for nothing.
  if (woken == 0 && lastPump_ < until && until - lastPump_ <= 2ms) {
    std::this_thread::sleep_for(until - lastPump_);
  }
}

void SdlLoopDriver::WaitOnX11(std::optional<Micros> timeout) {
  if (wakePending_.exchange(false)) {
    DrainWakeFd();
    return;
  }
  if (timeout && timeout->count() <= 0) {
    return;
  }
  if (x11_->EventsWaiting()) {
    pumpDue_ = true;
    return;
  }
  pollfd fds[2] = {{x11_->Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  timespec limit{};
  if (timeout) {
    limit.tv_sec = static_cast<time_t>(timeout->count() / 1000000);
    limit.tv_nsec = static_cast<long>(timeout->count() % 1000000 * 1000);
  }
  int ready = ppoll(fds, 2, timeout ? &limit : nullptr, nullptr);
  if (ready < 0 || fds[0].revents != 0) {
    // The socket stirred, or a signal came: SDL makes events of both when pumped.
    pumpDue_ = true;
  } else {
    quietSince_ = Now();
  }
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
    wakePending_.store(false);
    DrainWakeFd();
  }
}

void SdlLoopDriver::DrainWakeFd() {
  uint64_t count = 0;
  ssize_t got = read(wakeFd_, &count, sizeof count);
  (void)got;  // nothing there (EAGAIN) is as good as drained
}

void SdlLoopDriver::Wake() {
  if (wakePending_.exchange(true)) {
    return;  // one wake-up on its way is enough
  }
  if (wakeByFd_.load()) {
    uint64_t one = 1;
    ssize_t put = write(wakeFd_, &one, sizeof one);
    (void)put;  // only a counter at its limit refuses, and that one wakes the wait anyway
    return;
  }
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

}  // namespace platform::sdl
