#include "platform/backend/sdl/X11WindowHints.h"

#include <SDL_syswm.h>

#include <iterator>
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
         icon.Pixels().size() >=
             static_cast<size_t>(icon.Width) * static_cast<size_t>(icon.Height) * 4;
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
  // Xlib takes 32-bit items as longs. The property is sent in pieces through one small
  // buffer: the largest images would need half a megabyte at once.
  Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  unsigned long piece[2048];
  size_t used = 0;
  bool sent = false;
  auto flush = [&] {
    if (used > 0) {
      XChangeProperty(display, xwindow, property, XA_CARDINAL, 32,
                      sent ? PropModeAppend : PropModeReplace,
                      reinterpret_cast<unsigned char*>(piece), static_cast<int>(used));
      sent = true;
      used = 0;
    }
  };
  auto put = [&](unsigned long value) {
    piece[used++] = value;
    if (used == std::size(piece)) {
      flush();
    }
  };
  for (const IconImage& icon : icons) {
    if (!Whole(icon)) {
      continue;
    }
    put(static_cast<unsigned long>(icon.Width));
    put(static_cast<unsigned long>(icon.Height));
    size_t pixels = static_cast<size_t>(icon.Width) * static_cast<size_t>(icon.Height);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = icon.Pixels().data() + i * 4;
      put(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
          static_cast<unsigned long>(p[1]) << 8 | p[2]);
    }
  }
  flush();
  if (!sent) {
    return false;
  }
  XFlush(display);
  return true;
}

}  // namespace platform::sdl
