#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/services/EventLoop.h"
#include "tests/support/Command.h"

namespace platform::sdl {
namespace {

using namespace std::chrono_literals;

// The driver once a window shows on the X server of the test run: it waits on the X
// connection itself.
class SdlLoopDriverOnX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("driver", 10, 10, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    driver = std::make_unique<SdlLoopDriver>();
    loop = std::make_unique<EventLoop>(*driver);
    driver->SetRouter([this](EventLoop&, const SDL_Event& e) { Seen(e); });
    loop->ProcessPending();  // the window's first events
    ASSERT_TRUE(driver->WaitsOnX11());
  }
  void TearDown() override {
    loop.reset();
    driver.reset();
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    SDL_Quit();
  }

  void Seen(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
      quit = true;
    }
    if (e.type == SDL_MOUSEMOTION) {
      moved = true;
    }
  }

  SDL_Window* window = nullptr;
  std::unique_ptr<SdlLoopDriver> driver;
  std::unique_ptr<EventLoop> loop;
  bool quit = false;
  bool moved = false;
};

TEST_F(SdlLoopDriverOnX11Test, PostFromAnotherThreadWakesAWaitWithoutTimers) {
  int received = 0;
  TargetId target = loop->AddTarget([&](const Message& m) { received = static_cast<int>(m.Msg); });
  for (int round = 1; round <= 3; ++round) {
    std::thread poster([&] {
      std::this_thread::sleep_for(30ms);
      loop->Post(target, {static_cast<uint32_t>(round)});
    });
    loop->RunUntil([&] { return received == round; });
    poster.join();
  }
  EXPECT_EQ(received, 3);
}

TEST_F(SdlLoopDriverOnX11Test, TimerTicksNoEarlierThanItsInterval) {
  int ticks = 0;
  loop->AddTimer(20, [&] { ++ticks; });
  Micros start = driver->Now();
  loop->RunUntil([&] { return ticks == 3; });
  EXPECT_GE(driver->Now() - start, 60ms);
}

TEST_F(SdlLoopDriverOnX11Test, InputEndsAWaitLongBeforeTheTimerIsDue) {
  ASSERT_TRUE(test_support::Succeeds("xdotool mousemove 500 500"));
  loop->ProcessPending();
  moved = false;
  loop->AddTimer(10000, [] {});
  // The pointer comes into the window while the loop sleeps on the timer.
  std::thread user([] {
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(test_support::Succeeds("xdotool mousemove 30 30"));
  });
  Micros start = driver->Now();
  loop->RunUntil([&] { return moved || driver->Now() - start > 20s; });
  user.join();
  EXPECT_TRUE(moved);
  EXPECT_LT(driver->Now() - start, 5s);
}

TEST_F(SdlLoopDriverOnX11Test, ASignalBecomesSdlsQuitWhileATimerKeepsTheLoopWaking) {
  // The wake-ups of a 10 ms timer find the X socket quiet; SDL still hears of the signal.
  loop->AddTimer(10, [] {});
  std::raise(SIGTERM);  // SDL's handler only notes it
  Micros start = driver->Now();
  loop->RunUntil([&] { return quit || driver->Now() - start > 5s; });
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace platform::sdl
