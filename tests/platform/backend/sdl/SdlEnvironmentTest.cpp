// A whole run on SDL, assembled as the program's main does it (file services, then the
// environment with the server's wave system over SDL's), on an X server of the test's own and
// SDL's disk driver: a fault that leaves the program block while the intro plays takes the
// windows, and the streams they own, down while every service is still installed, then the
// services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "platform/backend/xdg/XdgUserFolders.h"
#include "platform/services/ServicesScope.h"
#include "tests/support/FaultedRun.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SdlEnvironmentTest, AFaultInTheProgramBlockTakesTheWindowsDownBeforeTheServices) {
  test_support::OwnDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  test_support::TempFolder folder;
  const std::string played = folder.File("out.raw");
  const std::string recorded = folder.File("in.raw");
  std::ofstream(recorded).put('\0');
  setenv("ORLENVO_SCALE", "1", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  setenv("SDL_DISKAUDIOFILEIN", recorded.c_str(), 1);
  // The fault once the splash is up and the intro plays.
  const test_support::FaultedRun run =
      test_support::RunUntilFault(1000, [](const test_support::RunInLoop& runProgram) {
        platform::sndfile::SndfileSoundReader soundFiles;
        platform::xdg::XdgUserFolders folders;
        platform::ServicesScope fileServices{{.SoundFiles = &soundFiles, .Folders = &folders}};
        platform::sdl::SdlEnvironment environment(0, [](platform::sdl::SdlWaveSystem& sdlWave) {
          return std::make_unique<platform::pulse::PulseWaveSystem>(sdlWave);
        });
        runProgram(environment.Loop());
      });
  ASSERT_TRUE(run.FaultReached);
  EXPECT_GT(std::filesystem::file_size(played), 0u);  // the intro's device was playing
  test_support::ExpectWindowsWentDownBeforeTheServices(run);
  for (const char* name :
       {"ORLENVO_SCALE", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"}) {
    unsetenv(name);
  }
}

}  // namespace
