#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/services/LoopDriver.h"

namespace platform::win32 {

// The loop driver of real runs on Windows: the thread's message queue is the native queue.
// PumpNative dispatches what waits there (window messages reach their window procedures, which
// post to the loop); Wait sleeps in MsgWaitForMultipleObjectsEx on the queue and an event that
// Wake sets from any thread. While the driver lives the system's timer runs at 1 ms, so the
// program's 10 ms tick is kept (the default is 15.6 ms). Create and use it on the GUI thread.
//
// Every look at the queue is a request to the system (under Wine, a round trip to its server),
// so the queue is looked at once per tick: a wait that timed out has just seen the queue empty,
// and the pump right after it leaves the queue alone. What comes in after that is taken by the
// pump after the loop's next piece of work, or ends the next wait at once.
class Win32LoopDriver final : public LoopDriver {
 public:
  Win32LoopDriver();
  ~Win32LoopDriver() override;
  Win32LoopDriver(const Win32LoopDriver&) = delete;
  Win32LoopDriver& operator=(const Win32LoopDriver&) = delete;

  Micros Now() override;
  void PumpNative(EventLoop& loop) override;
  void Wait(std::optional<Micros> timeout) override;
  void Wake() override;

  // Receives the thread's own messages (those with no window, such as a native WM_QUIT), as
  // the message number and its two parameters, on the GUI thread.
  using ThreadMessageRouter = std::function<void(EventLoop&, uint32_t, uintptr_t, intptr_t)>;
  void SetThreadMessageRouter(ThreadMessageRouter router) { router_ = std::move(router); }

  // While the system runs a modal loop of its own (a window dragged by its caption), that loop
  // owns the queue: the pump leaves it alone, and the program's loop only runs its timers and
  // posted messages.
  void HoldPump(bool hold) { pumpHeld_ = hold; }

  // Messages dispatched to windows so far (for tests: did the pump reach the queue).
  uint64_t WindowMessagesDispatched() const { return dispatched_; }

 private:
  void* wakeEvent_;  // a HANDLE; kept opaque so this header stays free of windows.h
  int64_t frequency_;
  bool timerPeriodSet_;
  ThreadMessageRouter router_;
  uint64_t dispatched_ = 0;
  bool pumpHeld_ = false;
  // The last wait ended with the queue seen empty: the next pump has nothing to look for.
  bool queueSeenEmpty_ = false;
  // A Wake on the GUI thread itself while it was not waiting: the next wait just returns.
  bool wokenByOwnThread_ = false;
  bool waiting_ = false;     // the GUI thread is inside the wait
  unsigned long guiThread_;  // a DWORD
};

}  // namespace platform::win32
