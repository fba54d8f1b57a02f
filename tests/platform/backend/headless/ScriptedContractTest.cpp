// The wave-device contract on the scripted device, which moves a buffer each step.
#include <vector>

#include "platform/backend/headless/HeadlessLoopDriver.h"
#include "platform/backend/headless/ScriptedWaveSystem.h"
#include "tests/platform/contract/WaveDeviceContract.h"

namespace audio::testing {
namespace {

// The contract suite is a template over this type and reaches the device through these members.
struct ScriptedBackend {
  static constexpr bool CanLoseDevice = true;
  static constexpr int32_t MissingDevice = 1;  // it has the default device only

  void SetUp() {}
  void TearDown() {}
  platform::EventLoop& Loop() { return loop; }
  platform::WaveSystem& System() { return wave; }

  // Moves each direction on by at most one buffer. Playback may have no session yet; capture also
  // needs a queued buffer, since front() on an empty queue is undefined. The captured data is
  // silence that fills the buffer's whole BufferLength.
  void Step() {
    if (platform::headless::ScriptedWaveSession* out = wave.LastOut()) {
      out->CompleteNext();
    }
    platform::headless::ScriptedWaveSession* in = wave.LastIn();
    if (in != nullptr && !in->Queue().empty()) {
      in->FillNext(std::vector<uint8_t>(in->Queue().front()->BufferLength, 0));
    }
  }
  void LoseDevice() {
    for (const auto& session : wave.Sessions()) {
      if (session->IsOpen()) {
        session->Lose();
      }
    }
  }

  // Declared before the loop, which is built on it and so must also be destroyed first.
  platform::headless::HeadlessLoopDriver driver;
  platform::EventLoop loop{driver};
  platform::headless::ScriptedWaveSystem wave;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Scripted, WaveDeviceContract, ::testing::Types<ScriptedBackend>);

}  // namespace audio::testing
