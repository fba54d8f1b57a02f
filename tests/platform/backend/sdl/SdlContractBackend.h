#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/services/EventLoop.h"

namespace audio::testing {

// The real loop and SDL's wave system, for the contract's SDL-based backends; SDL's
// environment is chosen by the backend before the first device opens. Real devices move by
// themselves: Step does nothing.
struct SdlContractBackend {
  static constexpr int32_t MissingDevice = 4096;

  void SetUpSdl() {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    driver = std::make_unique<platform::sdl::SdlLoopDriver>();
    loop = std::make_unique<platform::EventLoop>(*driver);
    sdl = std::make_unique<platform::sdl::SdlWaveSystem>();
  }
  void TearDown() {
    sdl.reset();
    loop.reset();
    driver.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  platform::EventLoop& Loop() { return *loop; }
  void Step() {}

  std::unique_ptr<platform::sdl::SdlLoopDriver> driver;
  std::unique_ptr<platform::EventLoop> loop;
  std::unique_ptr<platform::sdl::SdlWaveSystem> sdl;
};

}  // namespace audio::testing
