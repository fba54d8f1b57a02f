/*
 * Checks formats and starts SDL audio for opens, and closes devices on background threads. Each
 * thread sets a shared flag when done, by which later closes and the destructor find it to join.
 * closers_ has no lock, so one thread must make these calls.
 */
#include "platform/backend/sdl/SdlWaveSystem.h"

#include <SDL.h>

namespace platform::sdl {

namespace {
// Rates SDL's drivers and converters handle.
constexpr uint32_t MinRate = 1000;
constexpr uint32_t MaxRate = 384000;
}  // namespace

// A driver that does not answer may keep its closer: the program still ends.
constexpr std::chrono::milliseconds CloserLimit{2000};

SdlWaveSystem::~SdlWaveSystem() {
  JoinClosers(CloserLimit);
  // A closer still listed may be inside SDL_CloseAudioDevice, so the subsystem then stays up.
  if (initialised_ && closers_.empty()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  for (Closer& closer : closers_) {
    closer.Thread.detach();
  }
}

void SdlWaveSystem::CloseLater(SDL_AudioDeviceID id) {
  JoinClosers(std::chrono::milliseconds(0));
  // Shared, because a detached closer may set it after the system is gone.
  auto done = std::make_shared<std::atomic<bool>>(false);
  closers_.push_back({std::thread([id, done] {
                        SDL_CloseAudioDevice(id);
                        done->store(true);
                      }),
                      done});
}

void SdlWaveSystem::JoinClosers(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    for (auto it = closers_.begin(); it != closers_.end();) {
      if (it->Done->load()) {
        it->Thread.join();
        it = closers_.erase(it);
      } else {
        ++it;
      }
    }
    // Tested after the sweep, so a limit of 0 still joins finished closers once.
    if (closers_.empty() || std::chrono::steady_clock::now() >= end) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

WaveResult SdlWaveSystem::CheckFormat(bool capture, const WAVEFORMATEX& format) {
  if (WaveResult r = CheckPcm(capture, format, details_)) {
    return r;
  }
  // Both ends pass: 1000 is taken, 999 refused.
  if (format.SamplesPerSec < MinRate || format.SamplesPerSec > MaxRate) {
    SetDetail(capture, waveerr::BadFormat,
              std::to_string(format.SamplesPerSec) + " samples per second");
    return waveerr::BadFormat;
  }
  return waveerr::NoError;
}

WaveResult SdlWaveSystem::Init(bool capture) {
  if (initialised_) {
    return waveerr::NoError;
  }
  // A failed start leaves initialised_ false, so the next open tries again.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SetDetail(capture, waveerr::NoDriver, SDL_GetError());
    return waveerr::NoDriver;
  }
  initialised_ = true;
  return waveerr::NoError;
}

}  // namespace platform::sdl
