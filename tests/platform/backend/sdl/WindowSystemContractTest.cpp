// The window-system contract on SDL's windows, on the X server of the test run: the pointer is
// moved by xdotool and the screen read back by a screenshot tool, from a helper thread while
// the loop dispatches; at display scale 1 and 2 (ORLENVO_SCALE).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlEnvironment.h"
#include "tests/platform/contract/PointerOnX.h"
#include "tests/platform/contract/WindowSystemContract.h"
#include "tests/support/Command.h"

namespace platform::testing {
namespace {

template <int Scale_>
struct SdlWindowBackend : PointerOnX<sdl::SdlEnvironment, Scale_, &test_support::Xdotool> {
  using PointerOnX<sdl::SdlEnvironment, Scale_, &test_support::Xdotool>::env;
  void SetUp() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // Checked pixel for pixel at the scale given, whatever the desktop's.
    setenv("ORLENVO_SCALE", std::to_string(Scale_).c_str(), 1);
    env = std::make_unique<sdl::SdlEnvironment>();
    ASSERT_EQ(env->Windows().Scale(), Scale_);
    test_support::Xdotool("mousemove 5 5");
  }
  void TearDown() { env.reset(); }

  test_support::Screenshot Grab(int left, int top, int width, int height) {
    return test_support::GrabScreen(left, top, width, height);
  }

  TPoint NativePosition(const TForm& form) {
    TPoint at{-1, -1};
    SDL_GetWindowPosition(env->Windows().NativeHandle(form.Handle()), &at.X, &at.Y);
    return at;
  }
};

}  // namespace

using SdlScales = ::testing::Types<SdlWindowBackend<1>, SdlWindowBackend<2>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Sdl, WindowSystemContract, SdlScales);

}  // namespace platform::testing
