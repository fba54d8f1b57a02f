#include "platform/backend/sdl/X11WindowHints.h"

#include <SDL_syswm.h>

#include <vector>

namespace platform::sdl {

namespace {

constexpr int kMaxIconSide = 1024;

bool X11WindowOf(SDL_Window* window, Display** display, Window* xwindow) {
  if (window == nullptr) {
    return false;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return false;
  }
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

bool Whole(const IconImage& icon) {
  return icon.Width > 0 && icon.Height > 0 && icon.Width <= kMaxIconSide &&
         icon.Height <= kMaxIconSide &&
         icon.Rgba.size() >= static_cast<size_t>(icon.Width) * static_cast<size_t>(icon.Height) * 4;
}

}  // namespace

void MarkX11Dialog(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11WindowOf(window, &display, &xwindow)) {
    return;
  }
  Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  // The older hints, which window managers read for their buttons: a title, a frame and a
  // close button; move and close, but no resizing, maximising or minimising.
  constexpr unsigned long kFunctionsAndDecorations = 1 | 2;
  constexpr unsigned long kMove = 4;
  constexpr unsigned long kClose = 32;
  constexpr unsigned long kBorder = 2;
  constexpr unsigned long kTitle = 8;
  constexpr unsigned long kMenu = 16;
  unsigned long motif[5] = {kFunctionsAndDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0,
                            0};
  Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xwindow, hints, hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  XFlush(display);
}

bool SetX11Icons(SDL_Window* window, const IconSet& icons) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11WindowOf(window, &display, &xwindow)) {
    return false;
  }
  // Width, height, then one ARGB value a pixel, rows top to bottom; for each image in turn.
  // Xlib takes 32-bit items as longs.
  std::vector<unsigned long> data;
  for (const IconImage& icon : icons) {
    if (!Whole(icon)) {
      continue;
    }
    data.push_back(static_cast<unsigned long>(icon.Width));
    data.push_back(static_cast<unsigned long>(icon.Height));
    size_t pixels = static_cast<size_t>(icon.Width) * static_cast<size_t>(icon.Height);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = &icon.Rgba[i * 4];
      data.push_back(static_cast<unsigned long>(p[3]) << 24 |
                     static_cast<unsigned long>(p[0]) << 16 |
                     static_cast<unsigned long>(p[1]) << 8 | p[2]);
    }
  }
  if (data.empty()) {
    return false;
  }
  Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, xwindow, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(display);
  return true;
}

}  // namespace platform::sdl
