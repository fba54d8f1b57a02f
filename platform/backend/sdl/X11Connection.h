#pragma once

#include <SDL.h>

#include <memory>

namespace platform::sdl {

// The X connection behind SDL's windows, as much of it as a wait needs: the socket to sleep
// on, and whether events have already been read off it and wait in the X library.
class X11Connection {
 public:
  // The connection of `window` when SDL shows it through X11; null otherwise (Wayland, other
  // drivers, no window).
  static std::unique_ptr<X11Connection> Of(SDL_Window* window);

  int Fd() const { return fd_; }

  // Sends what the X library still buffers and tells whether events wait to be pumped:
  // those the library holds, and those it took in while sending or awaiting replies since
  // the last look. Reads the socket only when requests went out since then; never blocks.
  bool EventsWaiting();

  // Just before SDL pumps, which takes in all the library holds. Requests the pump itself
  // sends may take in more: those the next look reads for.
  void Pumping();

 private:
  X11Connection(void* display, int fd) : display_(display), fd_(fd) {}

  void* display_;  // SDL's Display, which outlives the loop driver
  int fd_;
  unsigned long seenRequest_ = 0;  // the request count at the last look
};

}  // namespace platform::sdl
