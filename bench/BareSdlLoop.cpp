// The yardstick: a bare SDL program that only waits for events with a 10 ms tick.
//   bench_BareSdlLoop [seconds] [--window]
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "CpuMeter.h"

// Counts a tick each time a deadline passes, sleeping in SDL's event wait in between, then prints
// CPU use and the tick count. The meter starts after SDL and the window are set up, which keeps
// their cost out of the figures.
int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  bool window = argc > 2 && std::strcmp(argv[2], "--window") == 0;
  if (SDL_Init(SDL_INIT_EVENTS | (window ? SDL_INIT_VIDEO : 0)) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* shown = window ? SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_SHOWN) : nullptr;
  if (window && shown == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  bench::CpuMeter meter;
  Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
  Uint64 due = SDL_GetTicks64() + 10;
  long ticks = 0;
  SDL_Event event;
  for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
    if (now >= due) {
      ++ticks;
      // Counted from now, so lateness is not caught up: a tick due at 1010 but seen at 1013 puts
      // the next at 1023.
      due = now + 10;
      continue;
    }
    SDL_WaitEventTimeout(&event, static_cast<int>(due - now));
  }
  meter.Report(window ? "bare SDL loop, window shown" : "bare SDL loop, no window");
  std::printf("%ld ticks\n", ticks);
  if (shown != nullptr) {
    SDL_DestroyWindow(shown);
  }
  SDL_Quit();
  return 0;
}
