// The wave-device contract on Windows' waveform audio, run under Wine: winmm plays through the
// sound server that the test run reaches. A lost device is shown by the end-to-end test under
// Wine, which owns a server it can stop.
#include <memory>

#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/EventLoop.h"
#include "tests/platform/contract/WaveDeviceContract.h"

namespace audio::testing {
namespace {

struct WinmmBackend {
  static constexpr bool CanLoseDevice = false;
  // winmm numbers its devices from 0; no machine has this many.
  static constexpr int32_t MissingDevice = 4096;

  void SetUp() {}
  void TearDown() {}
  platform::EventLoop& Loop() { return loop; }
  platform::WaveSystem& System() { return wave; }
  void Step() {}
  void LoseDevice() {}

  platform::win32::Win32LoopDriver driver;
  platform::EventLoop loop{driver};
  platform::win32::Win32WaveSystem wave;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Winmm, WaveDeviceContract, ::testing::Types<WinmmBackend>);

}  // namespace audio::testing
