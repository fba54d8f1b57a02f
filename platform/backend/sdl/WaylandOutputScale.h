#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

struct SDL_Window;

namespace platform::sdl {

// An output (a screen) as the Wayland compositor announces it.
struct WaylandOutput {
  int X = 0;  // its top left corner in the compositor's space
  int Y = 0;
  std::optional<int> Scale;  // its scale, when the compositor said a usable one (1 and up)
};

// Most outputs a compositor's answer is taken for: the rest are passed over.
constexpr size_t kMaxWaylandOutputs = 16;

// Asks the compositor at `display` (a socket name or path as WAYLAND_DISPLAY holds it; null
// for the one WAYLAND_DISPLAY names) for its outputs, on a short connection of its own, in
// the order announced. Nothing when there is no compositor there, the connection fails, or
// no full answer comes within `limit` (a compositor that does not answer must not hold up
// the start).
std::optional<std::vector<WaylandOutput>> ReadWaylandOutputs(const char* display,
                                                             std::chrono::milliseconds limit);

// The scale of the output whose corner is `corner` (the screen the program places its windows
// on), else of the first announced; nothing when that output said no usable scale.
std::optional<int> ScaleOfOutputAt(const std::vector<WaylandOutput>& outputs,
                                   std::optional<std::pair<int, int>> corner);

// Tells the compositor that the window's pixels come `scale` to each of its points, so that
// an output of that scale shows them one to one. SDL leaves this to the program for windows
// not made high-density. False when the window is not on Wayland.
bool SetWaylandBufferScale(SDL_Window* window, int scale);

}  // namespace platform::sdl
