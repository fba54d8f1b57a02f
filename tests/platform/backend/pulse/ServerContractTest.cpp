// The wave-device contract on the program's sound-server devices, on a private PulseAudio
// server that the test may kill.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend/pulse/PulseWaveSystem.h"
#include "tests/platform/backend/sdl/SdlContractBackend.h"
#include "tests/platform/contract/WaveDeviceContract.h"
#include "tests/support/sound_server/SoundServer.h"

namespace audio::testing {
namespace {

// Takes the SDL side from SdlContractBackend and puts the sound-server devices on top of it.
struct ServerBackend : SdlContractBackend {
  static constexpr bool CanLoseDevice = true;

  void SetUp() {
    // SDL would otherwise take its audio driver from the environment, and the run would depend on
    // the caller's shell.
    unsetenv("SDL_AUDIODRIVER");
    std::string whyNot;
    sound = SoundServer::Start(ServerKind::PulseAudio, whyNot);
    ASSERT_TRUE(sound) << whyNot;
    SetUpSdl();
    // Needs the sdl object, so it comes after SetUpSdl.
    server = std::make_unique<platform::pulse::PulseWaveSystem>(*sdl);
  }
  void TearDown() {
    // Releases in the reverse order of SetUp: the devices go before the SDL object they were built
    // on, and the server process goes last.
    server.reset();
    SdlContractBackend::TearDown();
    sound.reset();
  }
  platform::WaveSystem& System() { return *server; }
  void LoseDevice() { sound->Kill(); }

  std::unique_ptr<SoundServer> sound;
  std::unique_ptr<platform::pulse::PulseWaveSystem> server;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Server, WaveDeviceContract, ::testing::Types<ServerBackend>);

}  // namespace audio::testing
