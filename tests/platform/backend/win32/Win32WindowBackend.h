#pragma once

// The Windows window system under Wine, on the X display of the test run, for the window
// tests: the pointer is moved by xdotool and the screen read back by a screenshot tool, as a
// user would see it, from a helper thread while the loop dispatches. `Scale` is the display
// scale the windows are shown at (ORLENVO_SCALE): at 2 every window is twice as large, each
// pixel a 2 x 2 block, while the program's positions stay its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Environment.h"
#include "tests/platform/backend/win32/UnixTools.h"
#include "tests/platform/contract/WindowSystemContract.h"

namespace platform::testing {

template <int Scale_>
struct Win32WindowBackend {
  void SetUp() {
    _putenv_s("ORLENVO_SCALE", std::to_string(Scale_).c_str());
    env = std::make_unique<win32::Win32Environment>();
    ASSERT_EQ(env->Windows().Scale(), Scale_);
    win32test::Xdotool("mousemove 5 5");
  }
  void TearDown() {
    env.reset();
    _putenv_s("ORLENVO_SCALE", "");
  }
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

  // Time for Wine and the loop to take in one step.
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

  void Input(const std::vector<PointerStep>& steps) {
    WhileLooping([&] {
      for (const PointerStep& step : steps) {
        EXPECT_TRUE(win32test::Xdotool(XdotoolArgs(step)));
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
    win32test::ScreenShot seen = win32test::GrabScreen(left, top, width, height);
    test_support::Screenshot shot;
    shot.Width = seen.Width;
    shot.Height = seen.Height;
    shot.Pixels = std::move(seen.Pixels);
    return shot;
  }

  TPoint NativePosition(const TForm& form) {
    RECT rect{-1, -1, -1, -1};
    GetWindowRect(static_cast<HWND>(env->Windows().NativeHandle(form.Handle())), &rect);
    return {static_cast<int>(rect.left), static_cast<int>(rect.top)};
  }

  std::unique_ptr<win32::Win32Environment> env;
};

}  // namespace platform::testing
