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
#include "tests/platform/contract/WindowSystemContract.h"
#include "tests/support/Command.h"

namespace platform::testing {
namespace {

template <int Scale_>
struct SdlWindowBackend {
  void SetUp() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // Checked pixel for pixel at the scale given, whatever the desktop's.
    setenv("ORLENVO_SCALE", std::to_string(Scale_).c_str(), 1);
    env = std::make_unique<sdl::SdlEnvironment>();
    ASSERT_EQ(env->Windows().Scale(), Scale_);
    test_support::Xdotool("mousemove 5 5");
  }
  void TearDown() { env.reset(); }
  int Scale() const { return Scale_; }
  EventLoop& Loop() { return env->Loop(); }

  void WhileLooping(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    EventLoop& loop = env->Loop();
    const TimerId tick = loop.AddTimer(10, [] {});
    std::thread helper([&] {
      work();
      done = true;
      env->Driver().Wake();
    });
    loop.RunUntil([&] { return done.load(); });
    helper.join();
    loop.RemoveTimer(tick);
  }

  // Time for the server and the loop to take in one step.
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

  void Input(const std::vector<PointerStep>& steps) {
    WhileLooping([&] {
      for (const PointerStep& step : steps) {
        EXPECT_TRUE(test_support::Xdotool(XdotoolArgs(step)));
        Pause();
      }
    });
  }
  static std::string XdotoolArgs(const PointerStep& step) {
    const int x = step.X * Scale_;
    const int y = step.Y * Scale_;
    switch (step.What) {
      case PointerStep::MoveTo:
        return "mousemove " + std::to_string(x) + " " + std::to_string(y);
      case PointerStep::MoveBy:
        return "mousemove_relative -- " + std::to_string(x) + " " + std::to_string(y);
      case PointerStep::Press:
        return "mousedown 1";
      case PointerStep::Release:
        return "mouseup 1";
      case PointerStep::Click:
        return "click 1";
      case PointerStep::DoubleClick:
        return "click --repeat 2 --delay 60 1";
    }
    return {};
  }

  test_support::Screenshot Grab(int left, int top, int width, int height) {
    return test_support::GrabScreen(left, top, width, height);
  }

  TPoint NativePosition(const TForm& form) {
    TPoint at{-1, -1};
    SDL_GetWindowPosition(env->Windows().NativeHandle(form.Handle()), &at.X, &at.Y);
    return at;
  }

  std::unique_ptr<sdl::SdlEnvironment> env;
};

}  // namespace

using SdlScales = ::testing::Types<SdlWindowBackend<1>, SdlWindowBackend<2>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Sdl, WindowSystemContract, SdlScales);

}  // namespace platform::testing
