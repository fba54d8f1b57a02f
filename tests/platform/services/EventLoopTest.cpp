/*
 * Drives an EventLoop through a headless driver whose clock the tests move by hand, so timer
 * checks name exact milliseconds. Handlers append to a shared log or bump counters, and the
 * expected order of entries is the order of dispatch. Most tests queue work and drain it with
 * ProcessPending; the later ones block in RunUntil until a handler makes its condition true.
 */
#include "platform/services/EventLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessLoopDriver.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class EventLoopTest : public ::testing::Test {
 protected:
  // Declared before the loop, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  headless::HeadlessLoopDriver driver;
  EventLoop loop{driver};
  std::vector<std::string> log;

  TargetId Recorder(const std::string& name) {
    return loop.AddTarget(
        [this, name](const Message& m) { log.push_back(name + ":" + std::to_string(m.Msg)); });
  }
};

TEST_F(EventLoopTest, DeliversPostedMessagesInOrderAndNeverInsidePost) {
  TargetId a = Recorder("a");
  TargetId b = Recorder("b");
  loop.Post(a, {1});
  loop.Post(b, {2});
  loop.Post(a, {3});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(loop.ProcessPending(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:2", "a:3"}));
}

TEST_F(EventLoopTest, MessageFromInsideHandlerWaitsForTheNextDispatch) {
  // The handler captures this variable by reference, since the identity it posts to exists only
  // once AddTarget returns.
  TargetId a = 0;
  a = loop.AddTarget([&](const Message& m) {
    log.push_back("begin" + std::to_string(m.Msg));
    if (m.Msg == 1) {
      loop.Post(a, {2});
    }
    log.push_back("end" + std::to_string(m.Msg));
  });
  loop.Post(a, {1});
  loop.ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"begin1", "end1", "begin2", "end2"}));
}

TEST_F(EventLoopTest, DropsMessagesForRemovedTargetsAndNeverReusesIdentities) {
  TargetId a = Recorder("a");
  loop.Post(a, {1});
  loop.RemoveTarget(a);
  // Added while the message for a is still queued: had b been given a's identity, that message
  // would reach b and show in the log.
  TargetId b = Recorder("b");
  EXPECT_NE(a, b);
  EXPECT_FALSE(loop.HasTarget(a));
  loop.ProcessPending();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventLoopTest, TargetMayRemoveItselfInsideItsOwnHandler) {
  TargetId a = 0;
  int calls = 0;
  a = loop.AddTarget([&](const Message&) {
    ++calls;
    loop.RemoveTarget(a);
    log.push_back("still running");  // the handler object must outlive its removal
  });
  loop.Post(a, {1});
  // Still queued when the first message's handler removes the target, so it is dropped and calls
  // stays at 1.
  loop.Post(a, {2});
  loop.ProcessPending();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventLoopTest, TimerTicksWhenDueAfterWaitingMessagesWithoutCatchUp) {
  int ticks = 0;
  loop.AddTimer(10, [&] {
    ++ticks;
    log.push_back("tick");
  });
  TargetId a = Recorder("a");
  driver.AdvanceMs(9);
  EXPECT_EQ(loop.ProcessPending(), 0);
  driver.AdvanceMs(1);
  loop.Post(a, {7});
  loop.ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"a:7", "tick"}));
  // A long stall produces one tick, not a backlog.
  driver.AdvanceMs(100);
  // The clock stands at 110 ms after a tick at 10 ms, so ten periods yield just tick 2. Nothing is
  // due at 119 ms, and tick 3 comes at 120 ms.
  loop.ProcessPending();
  EXPECT_EQ(ticks, 2);
  driver.AdvanceMs(9);
  loop.ProcessPending();
  EXPECT_EQ(ticks, 2);
  driver.AdvanceMs(1);
  loop.ProcessPending();
  EXPECT_EQ(ticks, 3);
}

TEST_F(EventLoopTest, TimerMayRemoveItselfWhileTicking) {
  TimerId t = 0;
  int ticks = 0;
  t = loop.AddTimer(5, [&] {
    ++ticks;
    loop.RemoveTimer(t);
  });
  driver.AdvanceMs(5);
  loop.ProcessPending();
  driver.AdvanceMs(5);
  loop.ProcessPending();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(loop.HasTimer(t));
}

TEST_F(EventLoopTest, PaintComesLastAndIsCoalesced) {
  TargetId w = Recorder("w");
  TargetId a = Recorder("a");
  loop.InvalidateTarget(w);
  loop.Post(a, {1});
  loop.InvalidateTarget(w);
  loop.ProcessPending();
  // The target invalidated before the post still comes after it, and its two invalidations give
  // one message, number 15.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "w:15"}));
}

TEST_F(EventLoopTest, NestedLoopKeepsDispatchingPostsAndTimers) {
  bool done = false;
  int ticks = 0;
  TargetId inner = loop.AddTarget([&](const Message&) { done = true; });
  loop.AddTimer(10, [&] {
    // The third tick, at 30 ms, posts the message that sets done and so ends the inner RunUntil;
    // the outer one ends once the modal handler has logged.
    if (++ticks == 3) {
      loop.Post(inner, {1});
    }
  });
  TargetId modal = loop.AddTarget([&](const Message&) {
    EXPECT_EQ(loop.Depth(), 1);
    loop.RunUntil([&] { return done; });  // the modal display
    log.push_back("modal over");
  });
  loop.Post(modal, {1});
  loop.RunUntil([&] { return !log.empty(); });
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(driver.Now(), 30ms);  // the idle loop slept straight to each tick
}

TEST_F(EventLoopTest, IdleLoopSleepsUntilTheNextTimerInsteadOfSpinning) {
  int ticks = 0;
  loop.AddTimer(10, [&] { ++ticks; });
  std::vector<Micros> timeouts;
  // The hook has to move the clock itself, or the timer would never fall due and RunUntil would
  // not return.
  driver.OnIdle = [&](std::optional<Micros> timeout) {
    ASSERT_TRUE(timeout.has_value());
    timeouts.push_back(*timeout);
    driver.Advance(*timeout);
  };
  driver.AdvanceMs(3);
  loop.RunUntil([&] { return ticks == 2; });
  // With 3 ms already gone, the first wait is 10 - 3 = 7 ms, the second a full period.
  EXPECT_EQ(timeouts, (std::vector<Micros>{7ms, 10ms}));
}

TEST_F(EventLoopTest, PostFromAnotherThreadWakesASleepingLoop) {
  int received = 0;
  TargetId a = loop.AddTarget([&](const Message& m) { received = static_cast<int>(m.Msg); });
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    loop.Post(a, {42});
  });
  loop.RunUntil([&] { return received != 0; });  // no timer: the driver blocks until woken
  // Joined before the locals its lambda refers to go away; destroying a joinable std::thread
  // terminates the program.
  poster.join();
  EXPECT_EQ(received, 42);
}

}  // namespace
}  // namespace platform
