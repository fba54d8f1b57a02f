#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/components/Forms.h"
#include "skin/CoolForm.h"
#include "tests/support/Screenshot.h"

namespace skin::test {

using test_support::Screenshot;

// The skinned windows on X: 40 x 30, cut to three bands.
constexpr int kX11Width = 40;
constexpr int kX11Height = 30;
inline const std::vector<platform::TRect> kX11Shape{
    {5, 0, 35, 10}, {0, 10, 40, 20}, {10, 20, 30, 30}};
bool InX11Shape(int x, int y);
// A screen point as xdotool takes it: "X Y".
std::string ScreenPoint(int x, int y);

// Skinned windows on a real X server through the SDL backend: the pointer is moved by xdotool
// and the screen read back by a screenshot tool, both from a helper thread while the loop
// dispatches.
class SkinX11Fixture : public ::testing::Test {
 protected:
  // Starts the backend on $DISPLAY, the pointer out of the way.
  void StartBackend();
  void TearDown() override { env.reset(); }

  // Runs `work` on a helper thread (it may only run tools and sleep) while the loop
  // dispatches here; returns once it has finished.
  void WhileLooping(const std::function<void()>& work);
  // Polls screenshots of a rectangle until `check` accepts one (true) or 5 s have passed.
  bool ScreenShows(int left, int top, int width, int height,
                   const std::function<bool(const Screenshot&)>& check, Screenshot* last);
  // Time for the server and the loop to take in one step of input.
  static void Pause();
  // Moves the pointer to the screen point "X Y".
  void PointerTo(const std::string& point);
  // A left-button drag from the screen point "X Y" by the relative moves in turn.
  void Drag(const std::string& from, const std::vector<std::pair<int, int>>& moves);

  // A shown window at (left, top) whose surface shows `picture` (kX11Width x kX11Height) cut
  // to kX11Shape, with the drag cursor.
  platform::TForm* ShowShaped(int left, int top, const std::vector<uint8_t>& picture);

  std::unique_ptr<platform::sdl::SdlEnvironment> env;
  TCoolForm* surface = nullptr;
};

}  // namespace skin::test
