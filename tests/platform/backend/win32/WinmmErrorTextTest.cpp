// The texts of winmm's failures, run under Wine: the device's own words, with no sentence of
// the program's before them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WaveErrors.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/EventLoop.h"
#include "tests/support/Mono16Format.h"

namespace audio::testing {
namespace {

// Opens playback and capture with refused device numbers and formats, and checks three things for
// each row: the result code, that the error text equals winmm's text for the matching code, and
// that the program's own wording is absent from it.
TEST(WinmmErrorTextTest, ARefusedOpenIsToldInWinmmsOwnWords) {
  platform::win32::Win32LoopDriver driver;
  platform::EventLoop loop{driver};
  platform::win32::Win32WaveSystem wave;
  platform::WAVEFORMATEX format = test_support::Mono16Format();
  platform::WAVEFORMATEX badFormat = format;
  // 24-bit mono takes 3 bytes a sample, so the block is 3 bytes and a second at 22050 Hz is 66150.
  // The three fields change together so that the format agrees with itself.
  badFormat.BitsPerSample = 24;
  badFormat.BlockAlign = 3;
  badFormat.AvgBytesPerSec = 3 * 22050;
  platform::WaveNotify notify{&loop, 0};
  // winmm numbers its devices from 0; no machine has this many.
  constexpr int32_t kMissing = 4096;
  struct Case {
    bool capture;
    int32_t device;
    const platform::WAVEFORMATEX& format;
    platform::WaveResult code;
    MMRESULT winmmCode;
  };
  // The -7 row keeps a negative number other than WAVE_MAPPER from being taken for the default
  // device.
  const Case cases[] = {
      {false, kMissing, format, platform::waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {true, kMissing, format, platform::waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {false, -7, format, platform::waveerr::BadDeviceId, MMSYSERR_BADDEVICEID},
      {false, platform::WAVE_MAPPER, badFormat, platform::waveerr::BadFormat, WAVERR_BADFORMAT},
      {true, platform::WAVE_MAPPER, badFormat, platform::waveerr::BadFormat, WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.capture ? "capture" : "playback") + ", device " +
                 std::to_string(c.device));
    std::string text;
    if (c.capture) {
      std::unique_ptr<platform::WaveInDevice> in;
      EXPECT_EQ(wave.OpenIn(in, c.device, c.format, notify), c.code);
      text = wave.InErrorText(c.code);
    } else {
      std::unique_ptr<platform::WaveOutDevice> out;
      EXPECT_EQ(wave.OpenOut(out, c.device, c.format, notify), c.code);
      text = wave.OutErrorText(c.code);
    }
    std::string own = platform::win32::MmResultText(c.capture, c.winmmCode);
    // rfind from 0 can match only at the start, so this is a prefix test. Without it the equality
    // below would also hold if both sides carried the same numbered text.
    EXPECT_EQ(own.rfind("winmm error", 0), std::string::npos) << "winmm has words for it";
    EXPECT_EQ(text, own);
    EXPECT_EQ(text.find(platform::WaveResultText(c.code)), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace audio::testing
