// The wave-device contract on SDL's own pulse driver, on the sound server the test run
// started (PULSE_SERVER).
#include <cstdlib>

#include "tests/platform/backend/sdl/SdlContractBackend.h"
#include "tests/platform/contract/WaveDeviceContract.h"

namespace audio::testing {
namespace {

struct SdlPulseBackend : SdlContractBackend {
  static constexpr bool CanLoseDevice = false;  // the server is shared with other tests

  void SetUp() {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    // SDL 2.26's pulse driver now and then hangs when its audio stops, joining its hot-plug
    // thread: started once for the whole run, SDL's audio stops only at exit.
    static const bool held = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ASSERT_TRUE(held) << SDL_GetError();
    SetUpSdl();
  }
  platform::WaveSystem& System() { return *sdl; }
  void LoseDevice() {}
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SdlPulse, WaveDeviceContract, ::testing::Types<SdlPulseBackend>);

}  // namespace audio::testing
