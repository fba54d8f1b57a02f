// The wave-device contract on SDL's disk driver, in real time: one device period of sound
// takes as long to write (read) as to hear.
#include <filesystem>
#include <fstream>

#include "tests/platform/backend/sdl/SdlContractBackend.h"
#include "tests/platform/contract/WaveDeviceContract.h"

namespace audio::testing {
namespace {

struct SdlDiskBackend : SdlContractBackend {
  static constexpr bool CanLoseDevice = false;

  void SetUp() {
    dir = std::filesystem::temp_directory_path() /
          ("orlenvo-contract-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "in.raw").string());  // empty: the driver records silence
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "186", 1);  // 4096 frames at 22050 Hz
    SetUpSdl();
  }
  void TearDown() {
    SdlContractBackend::TearDown();
    std::filesystem::remove_all(dir);
  }
  platform::WaveSystem& System() { return *sdl; }
  void LoseDevice() {}

  std::filesystem::path dir;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SdlDisk, WaveDeviceContract, ::testing::Types<SdlDiskBackend>);

}  // namespace audio::testing
