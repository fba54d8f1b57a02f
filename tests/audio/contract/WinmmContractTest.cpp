// The wave-device contract on Windows' waveform audio, run under Wine: winmm plays through the
// sound server that the test run reaches. A lost device is shown by the end-to-end test under
// Wine, which owns a server it can stop.
#include <gtest/gtest.h>

#include <memory>

#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WaveErrors.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/EventLoop.h"
#include "tests/audio/contract/WaveDeviceContract.h"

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

// A refused open is told in winmm's own words, with no sentence of the program's before them.
TEST(WinmmErrorTextTest, ARefusedOpenIsToldInWinmmsOwnWords) {
  using namespace platform;
  WinmmBackend backend;
  WAVEFORMATEX format{.FormatTag = WAVE_FORMAT_PCM,
                      .Channels = 1,
                      .SamplesPerSec = 22050,
                      .AvgBytesPerSec = 44100,
                      .BlockAlign = 2,
                      .BitsPerSample = 16};
  WAVEFORMATEX badFormat = format;
  badFormat.BitsPerSample = 24;
  WaveNotify notify{&backend.loop, 0};
  struct Case {
    bool capture;
    int32_t device;
    const WAVEFORMATEX& format;
    WaveResult code;
    MMRESULT winmmCode;
  };
  const Case cases[] = {
      {false, WinmmBackend::MissingDevice, format, waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {true, WinmmBackend::MissingDevice, format, waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {false, -7, format, waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {false, WAVE_MAPPER, badFormat, waveerr::BadFormat, WAVERR_BADFORMAT},
      {true, WAVE_MAPPER, badFormat, waveerr::BadFormat, WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.capture ? "capture" : "playback") + ", device " +
                 std::to_string(c.device));
    std::string text;
    if (c.capture) {
      std::unique_ptr<WaveInDevice> in;
      EXPECT_EQ(backend.wave.OpenIn(in, c.device, c.format, notify), c.code);
      text = backend.wave.InErrorText(c.code);
    } else {
      std::unique_ptr<WaveOutDevice> out;
      EXPECT_EQ(backend.wave.OpenOut(out, c.device, c.format, notify), c.code);
      text = backend.wave.OutErrorText(c.code);
    }
    std::string own = win32::MmResultText(c.capture, c.winmmCode);
    EXPECT_EQ(own.rfind("winmm error", 0), std::string::npos) << "winmm has words for it";
    EXPECT_EQ(text, own);
    EXPECT_EQ(text.find(WaveResultText(c.code)), std::string::npos) << text;
  }
}

}  // namespace audio::testing
