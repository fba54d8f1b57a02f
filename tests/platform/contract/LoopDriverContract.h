#pragma once

// One contract for every loop driver: the headless one the program's tests run on and each
// real backend. A post from another thread, a wake-up that comes before the wait, the timers'
// intervals and the system's own events must behave alike, or a test passing on the headless
// driver says nothing about the real ones.
//
// A backend joins with one small file: a struct with the members below, and
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, LoopDriverContract, ::testing::Types<Struct>);
//
//   void SetUp();                  // may use gtest assertions; a fatal failure ends the test
//   void TearDown();               // after the loop is gone
//   platform::LoopDriver& Driver();
//   // A callable that puts one event of the system's own in the driver's native queue, made
//   // on the GUI thread; when NativeEventsWakeTheWait, it may be called from any thread.
//   std::function<void()> NativePoster();
//   bool NativeEventSeen();        // the driver's router has received it
//   static constexpr bool NativeEventsWakeTheWait;

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/services/EventLoop.h"
#include "platform/services/LoopDriver.h"

namespace platform::testing {

template <class Backend>
class LoopDriverContract : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.SetUp();
    if (HasFatalFailure()) {
      return;
    }
    loop = std::make_unique<EventLoop>(backend.Driver());
  }
  void TearDown() override {
    loop.reset();
    backend.TearDown();
  }

  LoopDriver& Driver() { return backend.Driver(); }

  Backend backend;
  std::unique_ptr<EventLoop> loop;
};

TYPED_TEST_SUITE_P(LoopDriverContract);

using namespace std::chrono_literals;

TYPED_TEST_P(LoopDriverContract, PostFromAnotherThreadWakesTheWait) {
  int received = 0;
  TargetId target =
      this->loop->AddTarget([&](const Message& m) { received = static_cast<int>(m.Msg); });
  std::thread poster([&] {
    std::this_thread::sleep_for(30ms);
    this->loop->Post(target, {5});
  });
  Micros start = this->Driver().Now();
  this->loop->RunUntil([&] { return received != 0; });
  poster.join();
  EXPECT_EQ(received, 5);
  EXPECT_LT(this->Driver().Now() - start, 2s);
}

TYPED_TEST_P(LoopDriverContract, AWakeBeforeTheWaitEndsIt) {
  this->Driver().Wake();
  Micros start = this->Driver().Now();
  this->Driver().Wait(std::nullopt);  // would never return without the pending wake-up
  EXPECT_LT(this->Driver().Now() - start, 2s);
}

TYPED_TEST_P(LoopDriverContract, TimerTicksNoEarlierThanItsInterval) {
  struct Case {
    uint32_t IntervalMs;
    int Ticks;
  };
  // The program's own tick, and a longer one.
  for (const Case& c : {Case{10, 5}, Case{20, 3}}) {
    SCOPED_TRACE(c.IntervalMs);
    int ticks = 0;
    TimerId timer = this->loop->AddTimer(c.IntervalMs, [&] { ++ticks; });
    Micros start = this->Driver().Now();
    this->loop->RunUntil([&] { return ticks == c.Ticks; });
    EXPECT_GE(this->Driver().Now() - start, std::chrono::milliseconds(c.IntervalMs * c.Ticks));
    this->loop->RemoveTimer(timer);
  }
}

TYPED_TEST_P(LoopDriverContract, NativeEventsReachTheRouter) {
  std::function<void()> post = this->backend.NativePoster();
  post();
  EXPECT_FALSE(this->backend.NativeEventSeen());  // not before the pump
  this->loop->ProcessPending();
  EXPECT_TRUE(this->backend.NativeEventSeen());
}

// The native queue's events end a wait: one posted from another thread wakes it without Wake.
TYPED_TEST_P(LoopDriverContract, ANativeEventEndsTheWait) {
  if constexpr (!TypeParam::NativeEventsWakeTheWait) {
    GTEST_SKIP() << "this driver has no native queue that another thread could post to";
  } else {
    std::function<void()> post = this->backend.NativePoster();
    std::thread poster([&] {
      std::this_thread::sleep_for(30ms);
      post();
    });
    Micros start = this->Driver().Now();
    this->Driver().Wait(std::nullopt);
    poster.join();
    EXPECT_LT(this->Driver().Now() - start, 2s);
    this->loop->ProcessPending();
    EXPECT_TRUE(this->backend.NativeEventSeen());
  }
}

// An event that comes while the loop works between two waits (just after a wait ran out) is
// taken by the next round at once, not left for a later wake-up: here none would come but the
// guard's, seconds later.
TYPED_TEST_P(LoopDriverContract, ANativeEventBetweenTwoWaitsIsNotLeftWaiting) {
  if constexpr (!TypeParam::NativeEventsWakeTheWait) {
    GTEST_SKIP() << "this driver has no native queue that another thread could post to";
  } else {
    std::function<void()> post = this->backend.NativePoster();
    this->Driver().Wait(Micros(1000));  // runs out: nothing is queued
    post();
    std::mutex mutex;
    std::condition_variable over;
    bool seen = false;
    std::thread guard([&] {
      std::unique_lock lock(mutex);
      if (!over.wait_for(lock, 5s, [&] { return seen; })) {
        this->Driver().Wake();
      }
    });
    Micros start = this->Driver().Now();
    this->loop->RunUntil([&] { return this->backend.NativeEventSeen(); });
    Micros took = this->Driver().Now() - start;
    {
      std::lock_guard lock(mutex);
      seen = true;
    }
    over.notify_all();
    guard.join();
    EXPECT_LT(took, 2s);
  }
}

REGISTER_TYPED_TEST_SUITE_P(LoopDriverContract, PostFromAnotherThreadWakesTheWait,
                            AWakeBeforeTheWaitEndsIt, TimerTicksNoEarlierThanItsInterval,
                            NativeEventsReachTheRouter, ANativeEventEndsTheWait,
                            ANativeEventBetweenTwoWaitsIsNotLeftWaiting);

}  // namespace platform::testing
