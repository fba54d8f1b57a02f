#pragma once

#include <SDL.h>

namespace platform::sdl {

// Looks up `name` in a library opened with SDL_LoadObject; false when it is not there. The
// libraries the program loads only when it first needs them (SDL2_ttf, fontconfig) are read
// through this.
template <typename F>
bool LoadEntry(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  return entry != nullptr;
}

}  // namespace platform::sdl
