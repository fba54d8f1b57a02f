#pragma once

// What the end-to-end tests share: the fixture that starts the built program and its sound
// server, waits, and the steps of a run several tests take alike; files of samples (the
// windows' pictures and the matching of what was played have files of their own).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Types.h"
#include "tests/app/EndToEndTarget.h"
#include "tests/app/SampleMatching.h"
#include "tests/app/WindowPictures.h"
#include "tests/support/Command.h"
#include "tests/support/Screenshot.h"
#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/SoundServer.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// The names every end-to-end test uses (with `using namespace e2e`).
using namespace std::chrono_literals;
using test_support::CommandOutput;
using test_support::Quoted;
using test_support::Screenshot;
using test_support::Succeeds;

// The main window's buttons, in its client coordinates, and the trace's colours.
inline const platform::TRect kPlayButton = platform::Bounds(8, 59, 105, 52);
inline const platform::TRect kRecButton = platform::Bounds(8, 112, 103, 50);
inline const platform::TRect kOffButton = platform::Bounds(100, 25, 57, 58);
inline const platform::TRect kMinButton = platform::Bounds(52, 10, 43, 43);
inline const platform::TRect kStopButton = platform::Bounds(112, 116, 50, 50);
inline const platform::TRect kMainButtons[] = {kPlayButton, kRecButton, kOffButton, kMinButton,
                                               kStopButton};
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;

// Polls `done` every 50 ms; false when `limit` passes first.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Raw 16-bit native samples.
std::vector<int16_t> ReadSamples(const fs::path& path);
void WriteSamples(const fs::path& path, const std::vector<int16_t>& samples);

uintmax_t FileSize(const fs::path& path);  // 0 when it is not there

// How many samples of silence `samples` starts with (all of them when it is silent).
size_t LeadingSilence(const std::vector<int16_t>& samples);

// Waits until the file has at least `atLeast` bytes and has not grown for `quiet`.
bool WaitUntilSettled(const fs::path& path, uintmax_t atLeast, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit);

// The built program as a user runs it (see EndToEndTest.cpp): a run under the display of
// $DISPLAY, clicks with xdotool, what it played from SDL's disk driver or a sound server.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the tests on `on` (before SetUp): under Wine, orlenvo.exe; skips the test when the
  // Windows build names none.
  void UseTarget(const Target& on);
  // SetUp on `on` with a sound server of the test's own: what the server tests and the Wine
  // tests start with.
  void SetUpOnServer(const Target& on);
  // `limit` for the target.
  std::chrono::milliseconds Limit(std::chrono::milliseconds limit) const {
    return target.Limit(limit);
  }

  // Speech as 16-bit mono 22050 Hz samples.
  std::vector<int16_t> Speech(const std::string& words);

  // `onServer`: the sound server this process reaches stands for the sound card.
  void Launch(const std::vector<std::string>& args, const std::vector<int16_t>& captured,
              const std::string& outFile = "", bool onServer = false);

  // A private sound server (null sinks) in place of the sound card, and a recorder of what the
  // program plays (its out sink's monitor); fatal when either cannot be had.
  void StartSoundServer();
  // The microphone's feed, the recorder and the server, in that order.
  void StopSoundServer();
  // `feed` spoken into the microphone sink, again and again; returns 300 ms after it starts,
  // once the server has it. Fatal when it cannot start.
  void FeedTheMicrophone(const std::vector<int16_t>& feed);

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
  // Into the artifact folder, the target's prefix before the name.
  void SaveShot(const std::string& name);

  int MainMismatches(const test_support::Screenshot& shot, platform::TRect area = {});
  bool MainWindowShown() { return MainMismatches(Shot()) == 0; }
  bool SplashShown();
  // The splash shows alone (saved as splash.png); its button ends it, and the main window
  // comes within `limit` (fatal when it does not).
  void EndTheSplashByItsButton(std::chrono::milliseconds limit);

  // Record, 3.5 s, Stop: while it records the trace runs and Record is latched down (the
  // screen then saved as `shotName`). The seconds from the click on Record to that on Stop.
  double RecordByClicks(const std::string& shotName);
  // The take played back has a few seconds' worth of buffers, no more than were recorded in
  // `recordSeconds` (a loaded machine may start the capture late, never early).
  static void ExpectAFewSecondsOfTake(int buffers, double recordSeconds);

  // The trace column at client x as the screen shows it, rows 36 to 41.
  std::vector<uint32_t> TraceColumn(const test_support::Screenshot& shot, int x);

  fs::path OutFile() const { return dir / "out.raw"; }
  fs::path InFile() const { return dir / "in.raw"; }

  Target target = kLinux;
  std::vector<std::string> program{ORLENVO_BINARY};  // the command that starts it
  std::string windowsProgram;                        // orlenvo.exe on a Windows target
  int scale = 1;  // the display scale the program is expected to use
  std::vector<std::pair<std::string, std::string>> environment;  // more for the program
  int screenWidth = 0;
  int screenHeight = 0;
  int mainLeft = 0;
  int mainTop = 0;
  int splashLeft = 0;
  int splashTop = 0;
  fs::path dir;
  fs::path artifacts;
  pid_t pid = -1;
  std::unique_ptr<audio::testing::SoundServer> sound;
  std::unique_ptr<audio::testing::MonitorRecorder> recorder;
  std::unique_ptr<audio::testing::Feeder> feeder;
};

}  // namespace e2e
