// The yardstick for the program's figures: a bare SDL2 program that maps one shaped
// 167 x 170 window and then waits for events with a 10 ms tick, doing nothing else. With
// --sound, its clicks make sound as the program's Rec and Play do, through the sound server
// (BarePulseTake.h): the first a 10-s capture, the next a 10-s playback, and so on.
#include <SDL.h>
#include <SDL_shape.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "BarePulseTake.h"

#include "platform/backend/sdl/SdlHints.h"

int main(int argc, char** argv) {
  std::unique_ptr<bench::BarePulseTake> sound;
  if (argc > 1 && std::strcmp(argv[1], "--sound") == 0) {
    sound = std::make_unique<bench::BarePulseTake>();
  }
  platform::sdl::KeepShapedWindowsShaped();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  const int width = 167;
  const int height = 170;
  SDL_Window* window = SDL_CreateShapedWindow("bare", 0, 0, width, height,
                                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "SDL_CreateShapedWindow: %s\n", SDL_GetError());
    return 1;
  }
  // A rounded outline like the program's console: an ellipse filling the window.
  SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_LockSurface(mask);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(mask->pixels) + y * mask->pitch);
    for (int x = 0; x < width; ++x) {
      double dx = (x - width / 2.0) / (width / 2.0);
      double dy = (y - height / 2.0) / (height / 2.0);
      row[x] = dx * dx + dy * dy <= 1.0 ? 0xFFFFFFFFu : 0u;
    }
  }
  SDL_UnlockSurface(mask);
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeBinarizeAlpha;
  mode.parameters.binarizationCutoff = 128;
  SDL_SetWindowShape(window, mask, &mode);
  SDL_FreeSurface(mask);
  SDL_Rect bounds;
  SDL_GetDisplayBounds(0, &bounds);
  SDL_SetWindowPosition(window, bounds.w - 166, bounds.h - 196);
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 90, 60, 160));
  SDL_UpdateWindowSurface(window);

  bool running = true;
  while (running) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 10) != 0) {
      if (event.type == SDL_QUIT) {
        running = false;
      } else if (event.type == SDL_MOUSEBUTTONDOWN && sound) {
        sound->Next();
      } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(window);
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
