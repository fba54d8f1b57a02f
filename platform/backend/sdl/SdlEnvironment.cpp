/*
 * Starts SDL, refuses a run whose windows could not be seen, then builds the loop, fonts, windows
 * and optional sound and publishes them as services. Events go from the loop driver through
 * routers_ in order. The services are plain pointers to objects owned here, so the scopes that
 * publish them are made last and released first.
 */
#include "platform/backend/sdl/SdlEnvironment.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend/sdl/AlsaErrors.h"
#include "platform/backend/sdl/SdlDisplayScale.h"
#include "platform/backend/sdl/SystemMemory.h"

namespace platform::sdl {

namespace {

constexpr const char* kNoDisplay =
    "no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY names one that "
    "answers";

// SDL falls back to drivers that show nothing; a program nobody can see or end is no use, so
// those serve only when asked for by name.
bool ShowsNothing(const char* driver) {
  // A string_view must not be built from a null pointer, so null is replaced first.
  std::string_view name = driver != nullptr ? driver : "";
  return name == "offscreen" || name == "dummy";
}

bool DriverAskedFor() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // A variable that is set but empty counts as not asking.
  return asked != nullptr && asked[0] != '\0';
}

}  // namespace

SdlEnvironment::SdlEnvironment(Uint32 extraSdlFlags, WaveMaker makeWave) {
  // Checked before SDL is touched, so the throw leaves the installed environment undisturbed.
  if (EventLoop::HasMain() || WindowSystem::HasCurrent()) {
    throw std::logic_error("another platform environment is installed");
  }
  // A window closed by the window manager is that window's close, never the program's quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Comes before SDL_Init, which starts audio itself when extraSdlFlags asks for it.
  SilenceAlsaErrors();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | extraSdlFlags) != 0) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      // Copied before SDL_Quit, which may discard SDL's error text.
      std::string why = SDL_GetError();
      SDL_Quit();
      throw NoDisplay(std::string(kNoDisplay) + " (" + why + ")");
    }
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  if (ShowsNothing(SDL_GetCurrentVideoDriver()) && !DriverAskedFor()) {
    SDL_Quit();
    throw NoDisplay(kNoDisplay);
  }
  driver_ = std::make_unique<SdlLoopDriver>();
  loop_ = std::make_unique<EventLoop>(*driver_);
  // Needs the video driver already running; fonts and windows must share the one scale found.
  FoundDisplayScale scale = FindDisplayScale();
  fonts_ = std::make_unique<SdlFontEngine>();
  fonts_->SetDisplayScale(scale.Scale);
  windows_ = std::make_unique<SdlWindowSystem>(scale.Scale, fonts_.get(), scale.SurfaceScale);
  routers_.push_back(
      [this](EventLoop& loop, const SDL_Event& event) { return windows_->Route(loop, event); });
  // The list is read at each event, so routers added later take part. A router must not call
  // AddRouter while it runs: growing the vector would invalidate this loop.
  driver_->SetRouter([this](EventLoop& loop, const SDL_Event& event) {
    for (const Router& router : routers_) {
      if (router(loop, event)) {
        return;
      }
    }
  });
  Services services{.Loop = loop_.get(), .Windows = windows_.get(), .Fonts = fonts_.get()};
  if (makeWave) {
    sdlWave_ = std::make_unique<SdlWaveSystem>();
    wave_ = makeWave(*sdlWave_);
    services.Wave = wave_ != nullptr ? wave_.get() : sdlWave_.get();
  }
  services.Releaser = &ReleasePages;
  services.PageSize = SystemPageSize();
  services.RereadsBuiltIn = true;  // private file pages dropped by madvise
  services.FreeHeap = &ReleaseFreeHeapPages;
  services_ = std::make_unique<ServicesScope>(services);
  application_ = std::make_unique<ApplicationScope>();
}

SdlEnvironment::~SdlEnvironment() {
  application_.reset();
  services_.reset();
  // The router lambda reaches windows_ through this object, so it is detached before windows_
  // goes.
  driver_->SetRouter(nullptr);
  // Made on *sdlWave_ and may still refer to it, so it goes first.
  wave_.reset();
  sdlWave_.reset();
  fonts_.reset();
  windows_.reset();
  loop_.reset();
  driver_.reset();
  SDL_Quit();
}

}  // namespace platform::sdl
