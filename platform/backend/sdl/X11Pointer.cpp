/*
 * Asks the X server directly for the pointer's place and held buttons, over the connection SDL
 * opened for the window, and turns X's button bits into SDL's.
 */
#include "platform/backend/sdl/X11Pointer.h"

#include <SDL_syswm.h>

namespace platform::sdl {

std::optional<X11PointerState> QueryX11Pointer(SDL_Window* window) {
  if (window == nullptr) {
    return std::nullopt;
  }
  SDL_SysWMinfo info;
  // SDL compares this version with its own before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return std::nullopt;
  }
  Display* display = info.info.x11.display;
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                    &mask) == False) {
    return std::nullopt;  // on another screen
  }
  // The mask also carries modifier keys, so buttons are picked out one by one: 1 and 3 held give
  // SDL_BUTTON_LMASK | SDL_BUTTON_RMASK.
  X11PointerState state{rootX, rootY, 0};
  if ((mask & Button1Mask) != 0) {
    state.Buttons |= SDL_BUTTON_LMASK;
  }
  if ((mask & Button2Mask) != 0) {
    state.Buttons |= SDL_BUTTON_MMASK;
  }
  if ((mask & Button3Mask) != 0) {
    state.Buttons |= SDL_BUTTON_RMASK;
  }
  return state;
}

}  // namespace platform::sdl
