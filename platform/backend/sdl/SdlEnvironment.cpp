#include "platform/backend/sdl/SdlEnvironment.h"

#include <stdexcept>
#include <string>

#include "platform/FontEngine.h"
#include "platform/backend/sdl/SdlDisplayScale.h"

namespace platform::sdl {

SdlEnvironment::SdlEnvironment(Uint32 extraSdlFlags) {
  if (EventLoop::HasMain() || WindowSystem::HasCurrent()) {
    throw std::logic_error("another platform environment is installed");
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | extraSdlFlags) != 0) {
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  driver_ = std::make_unique<SdlLoopDriver>();
  loop_ = std::make_unique<EventLoop>(*driver_);
  int scale = FindDisplayScale();
  fonts_ = std::make_unique<SdlFontEngine>();
  fonts_->SetDisplayScale(scale);
  windows_ = std::make_unique<SdlWindowSystem>(scale, fonts_.get());
  routers_.push_back(
      [this](EventLoop& loop, const SDL_Event& event) { return windows_->Route(loop, event); });
  driver_->SetRouter([this](EventLoop& loop, const SDL_Event& event) {
    for (const Router& router : routers_) {
      if (router(loop, event)) {
        return;
      }
    }
  });
  EventLoop::SetMain(loop_.get());
  WindowSystem::SetCurrent(windows_.get());
  FontEngine::SetCurrent(fonts_.get());
  application_ = std::make_unique<ApplicationScope>();
}

SdlEnvironment::~SdlEnvironment() {
  application_.reset();
  FontEngine::SetCurrent(nullptr);
  WindowSystem::SetCurrent(nullptr);
  EventLoop::SetMain(nullptr);
  driver_->SetRouter(nullptr);
  fonts_.reset();
  windows_.reset();
  loop_.reset();
  driver_.reset();
  SDL_Quit();
}

}  // namespace platform::sdl
