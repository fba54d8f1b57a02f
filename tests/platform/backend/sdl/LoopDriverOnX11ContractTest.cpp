// The loop-driver contract on SDL's driver once a window shows on the X server of the test
// run: the driver then sleeps on the X connection and a wake-up descriptor itself, and the
// native events are the window system's (a pointer moved by xdotool).
#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/services/EventLoop.h"
#include "tests/platform/contract/LoopDriverContract.h"
#include "tests/support/Command.h"

namespace platform::testing {
namespace {

struct SdlOnX11LoopBackend {
  static constexpr bool NativeEventsWakeTheWait = true;

  void SetUp() {
    ASSERT_TRUE(test_support::Xdotool("mousemove 500 500"));  // away from the window
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("driver", 10, 10, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    driver = std::make_unique<sdl::SdlLoopDriver>();
    driver->SetRouter([this](EventLoop&, const SDL_Event& e) {
      if (e.type == SDL_MOUSEMOTION) {
        seen = true;
      }
    });
    EventLoop first(*driver);
    first.ProcessPending();  // the window's first events: the driver takes the X connection
    ASSERT_TRUE(driver->WaitsOnX11());
    seen = false;
  }
  void TearDown() {
    driver.reset();
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    SDL_Quit();
  }
  LoopDriver& Driver() { return *driver; }
  // The pointer moves into the window; the X server has sent the motion once the tool is done
  // and a moment has passed.
  std::function<void()> NativePoster() {
    return [] {
      EXPECT_TRUE(test_support::Xdotool("mousemove 30 30"));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
  }
  bool NativeEventSeen() const { return seen; }

  SDL_Window* window = nullptr;
  std::unique_ptr<sdl::SdlLoopDriver> driver;
  bool seen = false;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SdlOnX11, LoopDriverContract, ::testing::Types<SdlOnX11LoopBackend>);

}  // namespace platform::testing
