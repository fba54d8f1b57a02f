#pragma once

// How the desktop recognises the program's windows: the application id that its launcher entry
// and icon are named by, and the window icon itself.

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// Makes every window created afterwards carry appId as its class (WM_CLASS on X11, the app id
// on Wayland) and tells SDL the program's human-readable name (shown by sound mixers, for
// example). Call it on the main thread before SDL's video subsystem is initialised: SDL reads
// the class once, at video start. Changes the process environment. A null or empty appId
// changes nothing; a null appName leaves the name as it is.
void ApplyAppIdentity(const char* appId, const char* appName);

// Makes the w x h image the window's icon. rgba holds w * h pixels, rows top to bottom, four
// bytes each in the order red, green, blue, alpha (alpha 255 is opaque), with no padding.
// Returns false, leaving the window's icon as it was, for a null window or image, a size that
// is not positive or too large, or when SDL fails (SDL_GetError tells why).
bool SetWindowIconRgba(SDL_Window* window, const std::uint8_t* rgba, int w, int h);

}  // namespace platform::sdl
