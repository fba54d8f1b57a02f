#include "platform/backend/sdl/SdlAppIdentity.h"

#include <cstdlib>

namespace platform::sdl {

namespace {

// The largest side accepted for an icon; window managers show far smaller ones, and the bound
// keeps w * h * 4 well inside int.
constexpr int kMaxIconSide = 1024;

}  // namespace

void ApplyAppIdentity(const char* appId, const char* appName) {
  if (appId != nullptr && appId[0] != '\0') {
    // SDL 2 reads both classes straight from the environment when video starts, not as hints.
    setenv("SDL_VIDEO_X11_WMCLASS", appId, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId, 1);
  }
  if (appName != nullptr) {
    // Default priority: a name the user or another part of the program set first still wins.
    SDL_SetHintWithPriority(SDL_HINT_APP_NAME, appName, SDL_HINT_DEFAULT);
  }
}

bool SetWindowIconRgba(SDL_Window* window, const std::uint8_t* rgba, int w, int h) {
  if (window == nullptr || rgba == nullptr) {
    SDL_SetError("no window or no icon pixels");
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide) {
    SDL_SetError("icon size %d x %d out of range", w, h);
    return false;
  }
  // SDL copies the pixels into the window's own property, so a surface over the caller's bytes
  // is enough; SDL only reads them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), w, h,
                                                            32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    return false;
  }
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace platform::sdl
