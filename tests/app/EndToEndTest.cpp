// The built program as a user runs it: a real X server, SDL's disk audio driver standing in
// for the sound card (it plays into one file and records from another), clicks made by
// xdotool at the buttons' places on the screen, and speech from espeak-ng as what the user
// says. Screenshots of the splash and of a recording are left in the artifact folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/EndToEndSupport.h"
#include "tests/app/ModelSounds.h"

namespace {

using namespace e2e;

TEST_F(EndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({}, speech);

  // The intro plays while the splash shows: its first 23 buffers reach the output, whole.
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 23u * 8192, 700ms, 20s)) << FileSize(OutFile());
  std::vector<int16_t> intro = BuiltInIntro();
  ASSERT_GE(intro.size(), 23u * kBufferSamples);
  intro.resize(23 * kBufferSamples);
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), intro);
  ASSERT_TRUE(played.has_value());
  ASSERT_GE(played->size(), intro.size());
  EXPECT_TRUE(std::equal(intro.begin(), intro.end(), played->begin()));
  EXPECT_TRUE(std::all_of(played->begin() + static_cast<ptrdiff_t>(intro.size()), played->end(),
                          [](int16_t s) { return s == 0; }));

  // Its button ends it; the main window comes.
  ASSERT_NO_FATAL_FAILURE(EndTheSplashByItsButton(5s));

  double recordSeconds = RecordByClicks("recording.png");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(MainMismatches(Shot(), kRecButton), 0);  // up again
  EXPECT_EQ(MainMismatches(Shot(), kMinButton), 0);  // the minus sign is back

  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 8192, 1500ms, 20s));
  std::vector<int16_t> output = ReadSamples(OutFile());
  played = Aligned(output, speech);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, speech);
  std::printf("the take: %d buffers recorded, levelled and played\n", buffers);
  ExpectAFewSecondsOfTake(buffers, recordSeconds);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(EndToEndTest, ARecordingRunsIntoTheLimitAndThePlaybackPlaysAsManyBuffers) {
  // Fifteen seconds of speech over a soft hum, so that no stretch of the take is silent.
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  std::vector<int16_t> input;
  while (input.size() < 15 * 22050) {
    input.insert(input.end(), speech.begin(), speech.end());
  }
  for (size_t i = 0; i < input.size(); ++i) {
    int hum = static_cast<int>(400.0 + 200.0 * std::sin(static_cast<double>(i) * 0.05));
    input[i] = static_cast<int16_t>(std::clamp(input[i] / 2 + hum, -32768, 32767));
  }
  Launch({"Rirav"}, input);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));

  ClickRec();
  Clock::time_point started = Clock::now();
  std::this_thread::sleep_for(5s);
  Screenshot recording = Shot();
  SaveShot("recording-at-5s.png");
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);
  EXPECT_EQ(TraceColumn(recording, 85),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));

  // It stops by itself after 10 s of sound: the button comes up and the minus sign is back.
  ASSERT_TRUE(WaitFor(
      [&] {
        Screenshot now = Shot();
        return MainMismatches(now, kRecButton) == 0 && MainMismatches(now, kMinButton) == 0;
      },
      30s));
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - started).count(), 9.5);

  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 50u * 8192, 1500ms, 30s));
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), input);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, input);
  std::printf("the take: %d buffers recorded at the limit, levelled and played\n", buffers);
  // 10.0 s are 53.8 buffers: the stop comes with 53 or 54 whole buffers in the take, and
  // exactly that many are played.
  EXPECT_GE(buffers, 53);
  EXPECT_LE(buffers, 55);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(EndToEndTest, APlaybackDeviceThatStopsWorkingIsReportedAndTheRecorderGoesBackToIdle) {
  // Every write to the device fails once it runs: the sound device stops working mid-run.
  Launch({"Rirav"}, {}, "/dev/full");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  // What the middle of the screen shows before the box, whatever the display's background.
  const uint32_t behind = Shot().At(screenWidth / 2, screenHeight / 2);
  ClickPlay();
  // The message box comes up over the middle of the screen.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != behind; }, 10s));
  SaveShot("device-lost.png");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  // Idle again: Play is up and the main window shows its picture unchanged.
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  EXPECT_EQ(Shot().At(screenWidth / 2, screenHeight / 2), behind);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}
}  // namespace
