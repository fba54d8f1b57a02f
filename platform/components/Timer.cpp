/*
 * Keeps at most one timer armed on the main loop. Construction and setters that change a value go
 * through Update, which removes the armed timer and arms a fresh one if the settings allow, so a
 * new interval counts from zero.
 */
#include "platform/components/Timer.h"

namespace platform {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  Update();
}

TTimer::~TTimer() {
  // The callback holds `this`, so it must not outlive the object.
  if (timer_ != 0 && EventLoop::HasMain()) {
    EventLoop::Main().RemoveTimer(timer_);
  }
}

void TTimer::SetInterval(uint32_t interval) {
  if (interval != interval_) {
    interval_ = interval;
    Update();
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled != enabled_) {
    enabled_ = enabled;
    Update();
  }
}

void TTimer::SetIdle(bool idle) {
  if (idle != idle_) {
    idle_ = idle;
    Update();
  }
}

void TTimer::Update() {
  if (!EventLoop::HasMain()) {
    return;
  }
  EventLoop& loop = EventLoop::Main();
  if (timer_ != 0) {
    loop.RemoveTimer(timer_);
    timer_ = 0;
  }
  if (enabled_ && !idle_ && interval_ > 0) {
    timer_ = loop.AddTimer(interval_, [this] {
      if (OnTimer) {
        OnTimer(this);
      }
    });
  }
}

}  // namespace platform
