#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioIO.h"
#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/backend/sdl/SdlLoopDriver.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

namespace audio::testing {

// The real loop and wave system on SDL, with SDL's environment chosen by the test before the
// first device opens. Streams are owned by `owner`.
class SdlAudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    driver = std::make_unique<platform::sdl::SdlLoopDriver>();
    loop = std::make_unique<platform::EventLoop>(*driver);
    wave = std::make_unique<platform::sdl::SdlWaveSystem>();
    services.emplace(platform::Services{.Loop = loop.get(), .Wave = wave.get()});
    dir = std::filesystem::temp_directory_path() /
          ("orlenvo-audio-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }

  void TearDown() override {
    owner.DestroyComponents();
    services.reset();
    server.reset();
    wave.reset();
    loop.reset();
    driver.reset();
    SDL_Quit();
    std::filesystem::remove_all(dir);
  }

  // SDL's disk driver, writing to out.raw and reading in.raw of the test's directory; each
  // device period (4096 frames, 186 ms of sound) takes `delayMs`.
  void UseDisk(int delayMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", OutFile().c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", InFile().c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
  }
  // The program's own wave system: the sound server's protocol, SDL where no server runs.
  void UseServerProtocol() {
    server = std::make_unique<platform::pulse::PulseWaveSystem>(*wave);
    services.reset();
    services.emplace(platform::Services{.Loop = loop.get(), .Wave = server.get()});
  }

  std::string OutFile() const { return (dir / "out.raw").string(); }
  std::string InFile() const { return (dir / "in.raw").string(); }

  // Runs the loop until `done` or `limit` has passed; true when `done` was reached.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    platform::Micros end = loop->Now() + limit;
    // A tick so that the deadline is seen even when nothing else happens.
    platform::TimerId tick = loop->AddTimer(10, [] {});
    loop->RunUntil([&] { return done() || loop->Now() >= end; });
    loop->RemoveTimer(tick);
    return done();
  }
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }

  static std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
  static void WriteSamples(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * 2));
  }

  std::unique_ptr<platform::sdl::SdlLoopDriver> driver;
  std::unique_ptr<platform::EventLoop> loop;
  std::unique_ptr<platform::sdl::SdlWaveSystem> wave;
  std::unique_ptr<platform::pulse::PulseWaveSystem> server;
  std::optional<platform::ServicesScope> services;
  platform::TComponent owner{nullptr};
  std::filesystem::path dir;
};

// Sample n of a pattern that is never silence, so silence the device adds can be told apart.
inline int16_t PatternSample(int64_t n) {
  return static_cast<int16_t>(1 + (n * 7919) % 30000);
}

}  // namespace audio::testing
