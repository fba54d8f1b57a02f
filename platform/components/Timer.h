#pragma once

#include <cstdint>

#include "platform/components/Classes.h"
#include "platform/services/EventLoop.h"

namespace platform {

// Calls OnTimer every Interval milliseconds while Enabled, on the main loop's timers (ticks
// missed while the loop was busy are not made up).
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t interval);  // 0 stops the timer
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // While idle the timer keeps Enabled and Interval but arms no system timer, so nothing wakes
  // the program for it: for an owner whose ticks have nothing to do for now. Leaving idle
  // starts a fresh interval.
  bool Idle() const { return idle_; }
  void SetIdle(bool idle);

  TNotifyEvent OnTimer;

 private:
  void Update();

  uint32_t interval_ = 1000;
  bool enabled_ = true;
  bool idle_ = false;
  TimerId timer_ = 0;
};

}  // namespace platform
