#pragma once

// What the window-system contract needs of a backend whose windows show on the X display of
// the test run (SDL's, and Windows' under Wine): the pointer moved by xdotool, as a user would
// move it, from a helper thread while the loop dispatches. `Xdotool` runs the tool on the
// backend's side; the backend adds its set-up, Grab and NativePosition.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/contract/WindowSystemContract.h"

namespace platform::testing {

template <class Environment, int Scale_, bool (*Xdotool)(const std::string&)>
struct PointerOnX {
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
        EXPECT_TRUE(Xdotool(XdotoolArgs(step)));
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

  std::unique_ptr<Environment> env;
};

}  // namespace platform::testing
