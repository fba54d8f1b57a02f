// CPU of our event loop on the SDL driver with a 10 ms timer, idle or while a playback
// stream plays (SDL's dummy driver unless SDL_AUDIODRIVER says otherwise).
//   bench_LoopCpu idle|stream [seconds] [--window]
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CpuMeter.h"
#include "audio/AudioIO.h"
#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

// Runs the event loop with a 10 ms timer for the given seconds and prints CPU use, ticks and
// buffers played. In stream mode a playback stream pulls a sine from its fill handler while the
// loop runs.
int main(int argc, char** argv) {
  // A first argument other than "stream", or none, gives the idle run.
  bool stream = argc > 1 && std::strcmp(argv[1], "stream") == 0;
  double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  bool window = argc > 3 && std::strcmp(argv[3], "--window") == 0;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_EVENTS | (window ? SDL_INIT_VIDEO : 0)) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* shown = window ? SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_SHOWN) : nullptr;
  {
    // The driver, loop, wave system and services end with this block, before the window and SDL
    // go.
    platform::sdl::SdlLoopDriver driver;
    platform::EventLoop loop(driver);
    platform::sdl::SdlWaveSystem wave;
    platform::ServicesScope services({.Loop = &loop, .Wave = &wave});
    platform::TComponent owner(nullptr);
    long ticks = 0;
    loop.AddTimer(10, [&] { ++ticks; });

    auto* out = new audio::TAudioOut(&owner);
    // Kept outside the handler so the sine runs on from one buffer to the next without a jump.
    double phase = 0;
    out->OnFillBuffer = [&](void* buffer, int32_t& size) {
      auto* samples = static_cast<int16_t*>(buffer);
      // Size is in bytes and samples are 16-bit mono: the default 8192 bytes hold 4096 samples.
      // Size is left unchanged, so the whole buffer plays.
      for (int32_t i = 0; i < size / 2; ++i) {
        samples[i] = static_cast<int16_t>(8000 * std::sin(phase));
        phase += 2 * M_PI * 440 / 22050;
      }
      return true;
    };
    // The handler must be set by now, as Start already calls it to fill buffers.
    if (stream && !out->Start(out)) {
      std::fprintf(stderr, "Start: %s\n", out->ErrorText().c_str());
      return 1;
    }
    bench::CpuMeter meter;
    platform::Micros end = loop.Now() + platform::Micros(static_cast<int64_t>(seconds * 1e6));
    loop.RunUntil([&] { return loop.Now() >= end; });
    std::string what = std::string(stream ? "our loop + playback stream" : "our loop, idle") +
                       (window ? ", window" : ", no window");
    meter.Report(what.c_str());
    std::printf("%ld ticks, %d buffers played (%s)\n", ticks, out->DoneCount(),
                stream ? SDL_GetCurrentAudioDriver() : "no audio");
    out->StopImmediately();
  }
  if (shown != nullptr) {
    SDL_DestroyWindow(shown);
  }
  SDL_Quit();
  return 0;
}
