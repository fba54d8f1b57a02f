#include "platform/backend/sdl/SdlDisplayScale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend/sdl/WaylandOutputScale.h"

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

// The scale of the output SDL's first display is (the screen whose size the program is
// told), as the compositor SDL talks to says.
std::optional<int> WaylandOutputScale() {
  std::optional<std::vector<WaylandOutput>> outputs =
      ReadWaylandOutputs(nullptr, std::chrono::milliseconds(kOutputScaleWaitMs));
  if (!outputs.has_value()) {
    return std::nullopt;
  }
  std::optional<std::pair<int, int>> corner;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) == 0) {
    corner = std::make_pair(bounds.x, bounds.y);
  }
  return ScaleOfOutputAt(*outputs, corner);
}

}  // namespace

int SurfaceScaleFor(int scale, std::optional<int> outputScale) {
  if (!outputScale.has_value() || *outputScale <= 1 || scale < *outputScale ||
      scale % *outputScale != 0) {
    return 1;
  }
  return *outputScale;
}

FoundDisplayScale FindDisplayScale() {
  DisplayScaleSources sources;
  sources.Override = std::getenv(kScaleVariable);
  const char* driver = SDL_GetCurrentVideoDriver();
  std::optional<int> outputScale;
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    sources.GdkScale = std::getenv("GDK_SCALE");
    sources.XftDpi = XftDpi();
  } else if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    // Asked even when ORLENVO_SCALE decides: the surfaces need it to show the pixels exactly.
    outputScale = WaylandOutputScale();
    if (outputScale.has_value()) {
      sources.OutputScale = *outputScale;
    }
  }
  DisplayScaleChoice choice = ChooseDisplayScale(sources);
  if (!choice.Problem.empty()) {
    std::fprintf(stderr, "orlenvo: %s=%s\n", kScaleVariable, choice.Problem.c_str());
  }
  return {choice.Scale, SurfaceScaleFor(choice.Scale, outputScale)};
}

}  // namespace platform::sdl
