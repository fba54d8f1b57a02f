#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/services/LoopDriver.h"

namespace platform {

// A window-message-like notification: a number and two parameters.
struct Message {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// Message numbers the loop itself produces.
constexpr uint32_t WM_PAINT = 0x000F;

// Identity of a message target. Identities are never reused; 0 names no target.
using TargetId = uint64_t;
// Identity of a timer. Never reused; 0 names no timer.
using TimerId = uint64_t;

using MessageHandler = std::function<void(const Message&)>;

// The GUI thread's loop: one thread runs everything, fed by three kinds of message.
//
// Contract:
// - Post() may be called from any thread; everything else only from the GUI thread.
// - Posted messages are delivered in posting order, one at a time, and never from inside
//   Post(): only the loop's own dispatch calls a handler. A handler may run a nested loop
//   (RunUntil), which goes on dispatching everything, as modal windows need.
// - A message whose target has been removed by the time it is due is dropped.
//   RemoveTarget() is safe from inside that target's own handler.
// - A timer ticks when it is due and no posted message is waiting. Ticks missed while the
//   loop was busy are not queued: the next tick is due one interval after this one ran.
// - Painting comes last: targets marked with InvalidateTarget() receive one WM_PAINT each
//   once no message is waiting and no timer is due.
// - Idle, the loop sleeps in the driver until the next timer is due or a wake-up arrives.
class EventLoop {
 public:
  explicit EventLoop(LoopDriver& driver);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The loop of this process, installed by whoever set up the backend.
  static EventLoop& Main();
  static bool HasMain();
  static void SetMain(EventLoop* loop);

  LoopDriver& Driver() { return driver_; }
  Micros Now() { return driver_.Now(); }

  TargetId AddTarget(MessageHandler handler);
  void RemoveTarget(TargetId target);
  bool HasTarget(TargetId target) const;

  // Any thread. Queues `message` for `target`.
  void Post(TargetId target, const Message& message);

  // A repeating timer; `intervalMs` 0 is taken as 1.
  TimerId AddTimer(uint32_t intervalMs, std::function<void()> onTick);
  void RemoveTimer(TimerId timer);
  bool HasTimer(TimerId timer) const;

  // Marks the target for one WM_PAINT in the paint phase; repeated marks are coalesced.
  void InvalidateTarget(TargetId target);

  // Delivers one unit of work: a native event pump, then one posted message, or else one due
  // timer tick, or else one WM_PAINT. Returns false when there was nothing to do.
  bool DispatchOne();
  // Dispatches until nothing is left to do now, without waiting. Returns the number of units.
  int ProcessPending();
  // Dispatches and sleeps until `done` returns true (checked after each unit of work and
  // before each sleep). This is the main loop and every nested modal loop.
  void RunUntil(const std::function<bool()>& done);

  // Depth of RunUntil calls in progress: 1 in the main loop, more inside modal loops.
  int Depth() const { return depth_; }

  // The time until the next timer is due, or none when no timer exists.
  std::optional<Micros> TimeToNextTimer();

 private:
  struct Posted {
    TargetId Target;
    Message Msg;
  };
  struct Timer {
    uint32_t IntervalMs;
    Micros Due;
    std::shared_ptr<std::function<void()>> OnTick;
  };

  bool DeliverPosted();
  bool FireDueTimer();
  bool DeliverPaint();
  void Deliver(TargetId target, const Message& message);

  LoopDriver& driver_;
  std::map<TargetId, std::shared_ptr<MessageHandler>> targets_;
  TargetId nextTarget_ = 1;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  std::set<TargetId> invalid_;
  std::deque<TargetId> invalidOrder_;
  int depth_ = 0;

  std::mutex queueMutex_;
  std::deque<Posted> queue_;
};

}  // namespace platform
