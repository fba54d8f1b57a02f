// The loop-driver contract on SDL's driver before any window shows: SDL's event queue is the
// native queue (the driver on the X connection has tests of its own).
#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/backend/sdl/SdlLoopDriver.h"
#include "tests/platform/contract/LoopDriverContract.h"

namespace platform::testing {
namespace {

struct SdlLoopBackend {
  static constexpr bool NativeEventsWakeTheWait = true;

  void SetUp() {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    driver = std::make_unique<sdl::SdlLoopDriver>();
    custom = SDL_RegisterEvents(1);
    driver->SetRouter([this](EventLoop&, const SDL_Event& e) {
      if (e.type == custom) {
        seen = true;
      }
    });
  }
  void TearDown() {
    driver.reset();
    SDL_Quit();
  }
  LoopDriver& Driver() { return *driver; }
  // SDL's queue takes events from any thread.
  std::function<void()> NativePoster() {
    return [type = custom] {
      SDL_Event event{};
      event.type = type;
      SDL_PushEvent(&event);
    };
  }
  bool NativeEventSeen() const { return seen; }

  std::unique_ptr<sdl::SdlLoopDriver> driver;
  Uint32 custom = 0;
  bool seen = false;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sdl, LoopDriverContract, ::testing::Types<SdlLoopBackend>);

}  // namespace platform::testing
