/*
 * Sleeps without real time: a wait ends at once on a pending wake-up, and otherwise goes to the
 * idle hook, the manual clock or a blocking wait, in that order.
 */
#include "platform/backend/headless/HeadlessLoopDriver.h"

namespace platform::headless {

void HeadlessLoopDriver::PumpNative(EventLoop& loop) {
  if (OnPump) {
    OnPump(loop);
  }
}

void HeadlessLoopDriver::Wait(std::optional<Micros> timeout) {
  ++waits_;
  {
    std::lock_guard lock(mutex_);
    if (wakePending_) {
      wakePending_ = false;
      return;
    }
  }
  if (OnIdle) {
    OnIdle(timeout);
    return;
  }
  if (timeout) {
    now_ += *timeout;  // virtual time: the next timer is due at once
    return;
  }
  std::unique_lock lock(mutex_);
  woken_.wait(lock, [this] { return wakePending_; });
  wakePending_ = false;
}

void HeadlessLoopDriver::Wake() {
  {
    // The flag stays set, so a Wake that comes before Wait is not lost.
    std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_one();
}

}  // namespace platform::headless
