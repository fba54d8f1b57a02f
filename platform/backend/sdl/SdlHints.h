#pragma once

#include <SDL.h>

namespace platform::sdl {

// Before SDL's video starts. Without it SDL may present through a GL texture, and shaped
// windows lose their shape.
inline void KeepShapedWindowsShaped() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace platform::sdl
