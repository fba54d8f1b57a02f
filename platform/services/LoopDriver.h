#pragma once

#include <chrono>
#include <optional>

namespace platform {

class EventLoop;

using Micros = std::chrono::microseconds;

// What the event loop needs of the system it runs on: a clock, the native events, a way to
// sleep and a way to be woken. A backend supplies one: SDL's events on Linux (backend/sdl),
// the thread's message queue on Windows (backend/win32), a manual clock for tests
// (backend/headless).
class LoopDriver {
 public:
  virtual ~LoopDriver() = default;

  // Monotonic time since an arbitrary start.
  virtual Micros Now() = 0;

  // GUI thread. Turns native events that are already waiting (input, window changes) into
  // messages posted to `loop`. Never blocks.
  virtual void PumpNative(EventLoop& loop) = 0;

  // GUI thread. Sleeps until a native event arrives, Wake() is called, or `timeout` has passed
  // (no timeout: until one of the first two). Real drivers round the timeout up, never down.
  virtual void Wait(std::optional<Micros> timeout) = 0;

  // Any thread. Makes a Wait in progress (or the next one) return promptly.
  virtual void Wake() = 0;
};

}  // namespace platform
