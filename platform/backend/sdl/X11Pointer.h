#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace platform::sdl {

// Where the pointer is on the screen and which buttons are held, asked of the X server itself.
// SDL's global mouse state on X11 is a copy that only some events refresh: a pointer that
// moved over another window, or over a shaped window's cut-away part, is reported where it
// was. Nothing when `window` is not shown through X11.
struct X11PointerState {
  int X = 0;
  int Y = 0;
  uint32_t Buttons = 0;  // SDL_BUTTON_*MASK bits
};
std::optional<X11PointerState> QueryX11Pointer(SDL_Window* window);

}  // namespace platform::sdl
