#include "platform/backend/sdl/X11Connection.h"

#include <SDL_syswm.h>

namespace platform::sdl {

std::unique_ptr<X11Connection> X11Connection::Of(SDL_Window* window) {
  if (window == nullptr) {
    return nullptr;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return nullptr;
  }
  Display* display = info.info.x11.display;
  return std::unique_ptr<X11Connection>(new X11Connection(display, ConnectionNumber(display)));
}

bool X11Connection::EventsWaiting() {
  auto* display = static_cast<Display*>(display_);
  if (XQLength(display) > 0) {
    return true;
  }
  // The library reads the socket only while it sends requests or awaits their replies (and
  // when pumped). With no request since the last look, nothing can have come in but what
  // makes the socket readable, which the wait sees.
  unsigned long request = NextRequest(display);
  if (request == seenRequest_) {
    return false;
  }
  seenRequest_ = request;
  // Flushing first, as any X wait does; the read takes in events a reply wait has left
  // queued inside the library.
  return XEventsQueued(display, QueuedAfterFlush) > 0;
}

void X11Connection::Pumping() {
  seenRequest_ = NextRequest(static_cast<Display*>(display_));
}

}  // namespace platform::sdl
