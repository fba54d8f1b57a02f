/*
 * Runs an EventLoop on the SDL driver with only SDL's event subsystem started, so no window is
 * involved. Posts, timers and SDL events each have to come through that pair. Driver and loop are
 * locals of each test, so they are gone before TearDown quits SDL.
 */
#include "platform/backend/sdl/SdlLoopDriver.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/services/EventLoop.h"

namespace platform::sdl {
namespace {

using namespace std::chrono_literals;

class SdlLoopDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlLoopDriverTest, PostFromAnotherThreadWakesTheWait) {
  SdlLoopDriver driver;
  EventLoop loop(driver);
  int received = 0;
  TargetId target = loop.AddTarget([&](const Message& m) { received = static_cast<int>(m.Msg); });
  std::thread poster([&] {
    // Gives the loop time to be waiting already when the post comes.
    std::this_thread::sleep_for(30ms);
    loop.Post(target, {5});
  });
  Micros start = driver.Now();
  loop.RunUntil([&] { return received != 0; });
  poster.join();
  EXPECT_EQ(received, 5);
  EXPECT_LT(driver.Now() - start, 2s);
}

TEST_F(SdlLoopDriverTest, TimerTicksNoEarlierThanItsInterval) {
  SdlLoopDriver driver;
  EventLoop loop(driver);
  int ticks = 0;
  loop.AddTimer(20, [&] { ++ticks; });
  Micros start = driver.Now();
  loop.RunUntil([&] { return ticks == 3; });
  // Three ticks of 20 ms; no upper bound, as a busy machine may tick late.
  EXPECT_GE(driver.Now() - start, 60ms);
}

TEST_F(SdlLoopDriverTest, NativeEventsReachTheRouter) {
  SdlLoopDriver driver;
  EventLoop loop(driver);
  Uint32 seen = 0;
  // Keeps only the last type routed.
  driver.SetRouter([&](EventLoop&, const SDL_Event& e) { seen = e.type; });
  Uint32 custom = SDL_RegisterEvents(1);
  SDL_Event event{};
  event.type = custom;
  SDL_PushEvent(&event);
  loop.ProcessPending();
  EXPECT_EQ(seen, custom);
}

}  // namespace
}  // namespace platform::sdl
