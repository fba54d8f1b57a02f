#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/services/LoopDriver.h"

namespace platform::headless {

// A loop driver for tests and windowless runs: a clock that only the test moves, and no
// native events. When the loop would sleep, the driver asks the test what to do (OnIdle);
// without a hook it moves the clock on to the next timer, or blocks until a wake-up from
// another thread when no timer exists.
class HeadlessLoopDriver final : public LoopDriver {
 public:
  Micros Now() override { return now_; }
  void PumpNative(EventLoop& loop) override;
  void Wait(std::optional<Micros> timeout) override;
  void Wake() override;

  void Advance(Micros by) { now_ += by; }
  void AdvanceMs(int64_t ms) { now_ += std::chrono::milliseconds(ms); }

  // Called instead of sleeping; it may inject input, complete device buffers or advance the
  // clock. The timeout is the loop's time to its next timer, if any.
  std::function<void(std::optional<Micros> timeout)> OnIdle;
  // Called at the start of every dispatch step, for native-event-like injection.
  std::function<void(EventLoop&)> OnPump;

  int WaitCount() const { return waits_; }

 private:
  Micros now_{0};
  int waits_ = 0;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;
};

}  // namespace platform::headless
