#include "platform/backend/sdl/SdlDisplayScale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::sdl {

std::optional<std::string> XResourceValue(const char* resources, const char* name) {
  if (resources == nullptr || name == nullptr) {
    return std::nullopt;
  }
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> value;
  char* type = nullptr;
  XrmValue found{};
  // The class is the name itself: desktops set the resource by its full name.
  if (XrmGetResource(database, name, name, &type, &found) == True && found.addr != nullptr) {
    value = std::string(found.addr, strnlen(found.addr, found.size));
  }
  XrmDestroyDatabase(database);
  return value;
}

namespace {

// Xft.dpi of the X server SDL talks to. A short connection of its own: SDL keeps its display
// to itself until a window exists, and the scale is needed before the first one.
std::optional<std::string> XftDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> dpi = XResourceValue(XResourceManagerString(display), "Xft.dpi");
  XCloseDisplay(display);
  return dpi;
}

}  // namespace

int FindDisplayScale() {
  DisplayScaleSources sources;
  sources.Override = std::getenv(kScaleVariable);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    sources.GdkScale = std::getenv("GDK_SCALE");
    sources.XftDpi = XftDpi();
  }
  DisplayScaleChoice choice = ChooseDisplayScale(sources);
  if (!choice.Problem.empty()) {
    std::fprintf(stderr, "orlenvo: %s=%s\n", kScaleVariable, choice.Problem.c_str());
  }
  return choice.Scale;
}

}  // namespace platform::sdl
