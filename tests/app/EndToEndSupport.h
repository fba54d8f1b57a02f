#pragma once

// What the end-to-end tests share: the fixture that starts the built program, waits, files of
// samples, the windows' pictures on the screen, and the matching of what was played.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Types.h"
#include "tests/support/Screenshot.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBufferSamples = 4096;

// Polls `done` every 50 ms; false when `limit` passes first.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Raw 16-bit native samples.
std::vector<int16_t> ReadSamples(const fs::path& path);
void WriteSamples(const fs::path& path, const std::vector<int16_t>& samples);

uintmax_t FileSize(const fs::path& path);  // 0 when it is not there

// Waits until the file has at least `atLeast` bytes and has not grown for `quiet`.
bool WaitUntilSettled(const fs::path& path, uintmax_t atLeast, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit);

// A window's mask from its stored Mask2 value: the rectangles after the 4-byte count and the
// 32-byte header.
struct Mask {
  std::vector<platform::TRect> Rects;
  bool Contains(int x, int y) const;
};

Mask ReadMask(std::span<const uint8_t> mask2);

// The number of on-screen pixels of the window at (left, top) that differ from its picture,
// inside its mask and inside `area` (client coordinates; empty: all of it). At a display scale
// each pixel of the picture is a scale x scale block of the screen, every one of them checked.
int PictureMismatches(const test_support::Screenshot& shot, std::span<const uint8_t> picture,
                      std::span<const uint8_t> mask2, int left, int top, platform::TRect area = {},
                      int scale = 1);

// `played` without the silence the device plays before the first buffer: the offset that
// lines its first sound up with the first sound of `expected`, if the samples before it are
// silence.
std::optional<std::vector<int16_t>> Aligned(const std::vector<int16_t>& played,
                                            const std::vector<int16_t>& expected);

// The number of recorded buffers N for which `played` is exactly the levelled first N buffers
// of `input` followed by silence (the take behind a recording is silent); 0 when none fits.
int MatchLevelledTake(const std::vector<int16_t>& played, const std::vector<int16_t>& input);

// How a sound server's monitor heard expected samples.
struct Hearing {
  size_t Heard = 0;  // expected samples heard, in order
  size_t End = 0;    // where in `played` the last of them was
  int Gaps = 0;      // runs of silence the server put in
  size_t GapSamples = 0;
};

// Goes through `played` and `expected(j)` for j from 0 to `count`: equal samples are heard,
// silence that is not expected is a gap; anything else ends the hearing. The first `settles`
// samples count as heard whatever they are.
Hearing Hear(const std::vector<int16_t>& played, const std::function<int16_t(size_t)>& expected,
             size_t count, size_t settles = 0);

// A microphone feed whose levelled takes are known in advance: every MarkEvery samples it
// holds its one loudest value, so any take of a buffer or more is levelled by the same factor,
// 30000 / MarkPeak. Speech over a soft hum, never silent, said again and again.
struct MarkedFeed {
  static constexpr size_t MarkEvery = 500;
  static constexpr int16_t MarkPeak = 20000;
  static std::vector<int16_t> From(const std::vector<int16_t>& speech, size_t samples);
};

// The number of whole buffers for which `played` is the marked feed from some place on,
// levelled, and nothing more; 0 when there is none.
int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed,
                      size_t settles = 0);

// The built program as a user runs it (see EndToEndTest.cpp): a run under the display of
// $DISPLAY, clicks with xdotool, what it played from SDL's disk driver or a sound server.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Speech as 16-bit mono 22050 Hz samples.
  std::vector<int16_t> Speech(const std::string& words);

  // `onServer`: the sound server this process reaches stands for the sound card.
  void Launch(const std::vector<std::string>& args, const std::vector<int16_t>& captured,
              const std::string& outFile = "", bool onServer = false);

  // Waits for the program to end; its exit status, or -1.
  int WaitForExit(std::chrono::milliseconds limit);

  void ClickAt(int x, int y);
  // A click at a point of the main window, in its client coordinates: on the middle of the
  // point's block of the display.
  void ClickMain(int x, int y) { ClickAt(OnScreen(mainLeft + x), OnScreen(mainTop + y)); }
  int OnScreen(int coordinate) const { return coordinate * scale + scale / 2; }
  void ClickRec() { ClickMain(8 + 51, 112 + 25); }
  void ClickPlay() { ClickMain(8 + 52, 59 + 26); }
  void ClickStop() { ClickMain(112 + 25, 116 + 25); }
  void ClickOff() { ClickMain(100 + 28, 25 + 29); }

  // The whole screen; black where it could not be read, so that no picture matches it.
  test_support::Screenshot Shot();
  void SaveShot(const std::string& name);

  int MainMismatches(const test_support::Screenshot& shot, platform::TRect area = {});
  bool MainWindowShown() { return MainMismatches(Shot()) == 0; }

  // The trace column at client x as the screen shows it, rows 36 to 41.
  std::vector<uint32_t> TraceColumn(const test_support::Screenshot& shot, int x);

  fs::path OutFile() const { return dir / "out.raw"; }
  fs::path InFile() const { return dir / "in.raw"; }

  std::vector<std::string> program{ORLENVO_BINARY};  // the command that starts it
  int scale = 1;  // the display scale the program is expected to use
  std::vector<std::pair<std::string, std::string>> environment;  // more for the program
  int screenWidth = 0;
  int screenHeight = 0;
  int mainLeft = 0;
  int mainTop = 0;
  fs::path dir;
  fs::path artifacts;
  pid_t pid = -1;
};

}  // namespace e2e
