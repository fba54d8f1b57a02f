#pragma once

#include <memory>
#include <vector>

#include "platform/services/Types.h"

struct SDL_Window;

namespace platform::sdl {

// Sets which part of a window's Wayland surface takes the pointer, so that presses outside a
// window's shape go to what lies beneath it. SDL 2.26 offers no call for it, but gives the
// surface and its connection (SDL_GetWindowWMInfo): the compositor's region maker is bound on
// that connection, on an event queue of its own that SDL's dispatch never sees.
class WaylandInputRegion {
 public:
  // Nothing when the window is not on Wayland or the compositor offers no region maker.
  static std::unique_ptr<WaylandInputRegion> Bind(SDL_Window* window);
  ~WaylandInputRegion();
  WaylandInputRegion(const WaylandInputRegion&) = delete;
  WaylandInputRegion& operator=(const WaylandInputRegion&) = delete;

  // Only `rects` (in the surface's points) of `window` take the pointer; none: all of it.
  // Taken with the surface's next commit (its next picture). False when the window is not on
  // the connection bound.
  bool Set(SDL_Window* window, const std::vector<TRect>& rects);

 private:
  struct Binding;
  explicit WaylandInputRegion(std::unique_ptr<Binding> binding);
  std::unique_ptr<Binding> binding_;
};

}  // namespace platform::sdl
