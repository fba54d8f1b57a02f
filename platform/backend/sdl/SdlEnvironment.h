#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Forms.h"
#include "platform/backend/sdl/SdlFontEngine.h"
#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/backend/sdl/SdlWindowSystem.h"
#include "platform/backend/sdl/SystemMemory.h"

namespace platform::sdl {

// A real run's platform, installed for the object's lifetime: SDL (video and events, plus
// `extraSdlFlags`, e.g. SDL_INIT_AUDIO), the SDL loop driver, the main EventLoop, the SDL
// window system and fonts, the system's memory releaser, and Application and Screen. In
// main():
//
//   platform::SetCommandLine(argc, argv);
//   platform::sdl::SdlEnvironment env;   // throws std::runtime_error when SDL cannot start
//   Application->Initialize(); ... Application->CreateForm(Form1); ... Application->Run();
//
// SDL events go to a list of routers, each asked in turn until one returns true; the window
// system's router is the first. Others (e.g. an audio backend) add theirs with AddRouter.
class SdlEnvironment {
 public:
  using Router = std::function<bool(EventLoop&, const SDL_Event&)>;

  explicit SdlEnvironment(Uint32 extraSdlFlags = 0);
  ~SdlEnvironment();
  SdlEnvironment(const SdlEnvironment&) = delete;
  SdlEnvironment& operator=(const SdlEnvironment&) = delete;

  void AddRouter(Router router) { routers_.push_back(std::move(router)); }

  SdlLoopDriver& Driver() { return *driver_; }
  EventLoop& Loop() { return *loop_; }
  SdlWindowSystem& Windows() { return *windows_; }

 private:
  SystemMemoryScope memory_;
  std::vector<Router> routers_;
  std::unique_ptr<SdlLoopDriver> driver_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<SdlWindowSystem> windows_;
  std::unique_ptr<SdlFontEngine> fonts_;
  std::unique_ptr<ApplicationScope> application_;
};

}  // namespace platform::sdl
