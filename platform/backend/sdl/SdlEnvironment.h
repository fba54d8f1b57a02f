#pragma once

// The SDL backend: a Linux run's windows, events, text and fallback sound on SDL2.
// Implements:
//  - LoopDriver (SdlLoopDriver): SDL's event queue; once a window shows through X11, a sleep
//    on the X socket and a wake-up descriptor.
//  - WindowSystem (SdlWindowSystem, events in SdlEventTranslation.cpp): borderless shaped
//    windows (X11 shapes; on Wayland a surface with alpha and an input region), the move
//    loop, cursors, icons, dialogs' hints to the window manager, dropped files, and display
//    scales (SdlDisplayScale).
//  - FontEngine (SdlFontEngine): SDL2_ttf in the face fontconfig finds, loaded on first use.
//  - WaveSystem (SdlWaveSystem): SDL's own audio drivers (ALSA, the disk driver, ...), the
//    fallback under the sound server.
//  - The page releaser (SystemMemory), and the application id the desktop knows the windows
//    by (SdlAppIdentity).
// Does not:
//  - Talk to a sound server: backend/pulse does, on top of SdlWaveSystem.
//  - Read sound files (backend/sndfile) or find the user's folders (backend/xdg).
//  - Supply GlobalMemory: the heap default serves.

#include <SDL.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/backend/sdl/SdlFontEngine.h"
#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/backend/sdl/SdlWindowSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

namespace platform::sdl {

// A real run's platform, installed for the object's lifetime: SDL (video and events, plus
// `extraSdlFlags`, e.g. SDL_INIT_AUDIO), the SDL loop driver, the main EventLoop, the SDL
// window system and fonts, the system's memory releaser, the sound devices when asked for,
// and Application and Screen. In main():
//
//   platform::SetCommandLine(argc, argv);
//   platform::sdl::SdlEnvironment env;   // throws NoDisplay or std::runtime_error
//   Application->Initialize(); ... Application->CreateForm(Form1); ... Application->Run();
//
// The sound devices: `makeWave` makes the run's wave system on SDL's (one that falls back on
// it; null: SDL's own serves). They are installed with the other services and go
// after Application (whose windows own the streams) and before SDL. Without `makeWave` no
// wave system is installed.
//
// With no display that shows windows (SDL would fall back to its offscreen or dummy driver,
// which are taken only when SDL_VIDEODRIVER names them) the constructor throws NoDisplay;
// when SDL cannot start otherwise, std::runtime_error. Both carry a one-line reason.
// Closing a window through the window manager reaches that window as WM_CLOSE and does not
// end the program by itself; SIGINT and SIGTERM still post WM_QUIT to the application.
// ALSA's error lines are kept off stderr (AlsaErrors.h).
//
// SDL events go to a list of routers, each asked in turn until one returns true; the window
// system's router is the first. Others (e.g. an audio backend) add theirs with AddRouter.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SdlEnvironment {
 public:
  using Router = std::function<bool(EventLoop&, const SDL_Event&)>;

  using WaveMaker = std::function<std::unique_ptr<WaveSystem>(SdlWaveSystem& sdlWave)>;

  explicit SdlEnvironment(Uint32 extraSdlFlags = 0, WaveMaker makeWave = nullptr);
  ~SdlEnvironment();
  SdlEnvironment(const SdlEnvironment&) = delete;
  SdlEnvironment& operator=(const SdlEnvironment&) = delete;

  void AddRouter(Router router) { routers_.push_back(std::move(router)); }

  SdlLoopDriver& Driver() { return *driver_; }
  EventLoop& Loop() { return *loop_; }
  SdlWindowSystem& Windows() { return *windows_; }

 private:
  std::vector<Router> routers_;
  std::unique_ptr<SdlLoopDriver> driver_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<SdlWindowSystem> windows_;
  std::unique_ptr<SdlFontEngine> fonts_;
  std::unique_ptr<SdlWaveSystem> sdlWave_;
  std::unique_ptr<WaveSystem> wave_;  // the one on sdlWave_, if any
  std::unique_ptr<ServicesScope> services_;
  std::unique_ptr<ApplicationScope> application_;
};

}  // namespace platform::sdl
