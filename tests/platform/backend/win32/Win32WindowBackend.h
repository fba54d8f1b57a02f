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
#include "tests/platform/contract/PointerOnX.h"
#include "tests/platform/contract/WindowSystemContract.h"

namespace platform::testing {

template <int Scale_>
struct Win32WindowBackend : PointerOnX<win32::Win32Environment, Scale_, &win32test::Xdotool> {
  using PointerOnX<win32::Win32Environment, Scale_, &win32test::Xdotool>::env;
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
};

}  // namespace platform::testing
