// The built program as a user runs it: a real X server, SDL's disk audio driver standing in
// for the sound card (it plays into one file and records from another), clicks made by
// xdotool at the buttons' places on the screen, and speech from espeak-ng as what the user
// says. Screenshots of the splash and of a recording are left in the artifact folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/Normality.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Graphics.h"
#include "tests/app/EndToEndSupport.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/RegionBytes.h"
#include "tests/support/Screenshot.h"
#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/SoundServer.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::CommandOutput;
using test_support::Quoted;
using test_support::Screenshot;
using test_support::Succeeds;

const platform::TRect kRecButton = platform::Bounds(8, 112, 103, 50);
const platform::TRect kMinButton = platform::Bounds(52, 10, 43, 43);
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;

TEST_F(EndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({}, speech);

  // The intro plays while the splash shows: its first 23 buffers reach the output, whole.
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 23u * 8192, 700ms, 20s)) << FileSize(OutFile());
  std::vector<int16_t> intro(assets::IntroRoomBytes / 2);
  assets::TDecodeResult decoded = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(intro.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  ASSERT_TRUE(decoded.Complete());
  intro.resize(23 * kBufferSamples);
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), intro);
  ASSERT_TRUE(played.has_value());
  ASSERT_GE(played->size(), intro.size());
  EXPECT_TRUE(std::equal(intro.begin(), intro.end(), played->begin()));
  EXPECT_TRUE(std::all_of(played->begin() + static_cast<ptrdiff_t>(intro.size()), played->end(),
                          [](int16_t s) { return s == 0; }));

  int splashLeft = (screenWidth - 568) / 2;
  int splashTop = (screenHeight - 372) / 2;
  Screenshot splash = Shot();
  SaveShot("splash.png");
  EXPECT_EQ(PictureMismatches(splash, assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                              splashTop),
            0);
  EXPECT_FALSE(MainWindowShown());

  // Its button ends it; the main window comes.
  ClickAt(splashLeft + 209 + 75, splashTop + 224 + 44);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));

  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("recording.png");
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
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
  // A few seconds were recorded (a loaded machine may start the capture late, never early).
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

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

// On a real sound server that stops answering: Stop gives the Play button back at once, and a
// run that goes on when the server hangs is reported within a few seconds.
TEST_F(EndToEndTest, OnAHungSoundServerStopAnswersAtOnceAndARunningTakeIsReported) {
  std::string whyNot;
  auto sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
  ASSERT_TRUE(sound) << whyNot;
  auto recorder = audio::testing::MonitorRecorder::Start(whyNot);
  ASSERT_TRUE(recorder) << whyNot;
  const platform::TRect playButton = platform::Bounds(8, 59, 105, 52);
  auto playUp = [&] { return MainMismatches(Shot(), playButton) == 0; };
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  const uint32_t behind = Shot().At(screenWidth / 2, screenHeight / 2);

  ClickPlay();  // the intro, 4.3 s of it
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  std::this_thread::sleep_for(300ms);
  sound->Pause();
  ClickStop();
  Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(WaitFor(playUp, 5s)) << "Play stays down while the server hangs";
  double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
  EXPECT_LT(answerMs, 1000.0);
  SaveShot("hung-server-stopped.png");

  sound->Resume();
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  sound->Pause();
  // The run cannot go on: a message box says why, and the recorder is idle behind it.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != behind; }, 8s));
  SaveShot("hung-server-reported.png");
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  EXPECT_EQ(Shot().At(screenWidth / 2, screenHeight / 2), behind);
  sound->Resume();
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// The program on a dense screen: its own X server, DISPLAY pointing there for the program and
// for the tools that click and look. Each test starts it with the size and desktop resources
// it needs; Start skips or fails the test when that cannot be had, and the test returns then.
class ScaledEndToEndTest : public EndToEndTest {
 protected:
  void Start(int width, int height, const std::string& resources, int expectedScale) {
    if (!Succeeds("command -v Xvfb >/dev/null && command -v xprop >/dev/null")) {
      GTEST_SKIP() << "needs Xvfb and xprop";
    }
    display = std::make_unique<test_support::OwnDisplay>(width, height, resources);
    ASSERT_FALSE(display->Name().empty()) << "no X server of " << width << " x " << height;
    scale = expectedScale;
    environment = {{"ORLENVO_SCALE", ""}};  // empty: the desktop decides
    EndToEndTest::SetUp();
    ASSERT_EQ(screenWidth, width);
  }
  void SetUp() override {}
  void TearDown() override {
    EndToEndTest::TearDown();
    display.reset();
  }

  // The screen pixels of the main window's rectangle outside its scaled mask that do not show
  // the white behind it: 0 when the shape is exact.
  int ShapeLeaks(const Screenshot& shot) {
    Mask mask = ReadMask(assets::MainMask2());
    int leaks = 0;
    for (int sy = mainTop * scale; sy < (mainTop + 170) * scale; ++sy) {
      for (int sx = mainLeft * scale; sx < std::min((mainLeft + 167) * scale, shot.Width); ++sx) {
        bool inside = mask.Contains(sx / scale - mainLeft, sy / scale - mainTop);
        if (!inside && shot.At(sx, sy) != 0xFFFFFF) {
          ++leaks;
        }
      }
    }
    return leaks;
  }

  std::unique_ptr<test_support::OwnDisplay> display;
};

const platform::TRect kButtons[] = {platform::Bounds(8, 59, 105, 52), kRecButton,
                                    platform::Bounds(100, 25, 57, 58), kMinButton,
                                    platform::Bounds(112, 116, 50, 50)};

TEST_F(ScaledEndToEndTest, AtXftDpi192EverythingIsTwiceAsLargeAndATakeRecordsAndPlays) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({"Rirav"}, speech);
  // At the bottom right of the screen of 1024 x 768 that the program sees, each of its
  // pixels an exact 2 x 2 block, cut to its doubled mask.
  EXPECT_EQ(mainLeft, 858);
  EXPECT_EQ(mainTop, 572);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  Screenshot shown = Shot();
  SaveShot("scale2-main.png");
  EXPECT_EQ(ShapeLeaks(shown), 0);

  // A drag from a corner that the shape cuts away does not reach the window: it stays.
  Mask mask = ReadMask(assets::MainMask2());
  ASSERT_FALSE(mask.Contains(0, 0));
  auto drag = [&](int x, int y) {
    std::string press =
        std::to_string(OnScreen(mainLeft + x)) + " " + std::to_string(OnScreen(mainTop + y));
    return Succeeds("xdotool mousemove " + press + " sleep 0.1 mousedown 1 sleep 0.1 " +
                    "mousemove_relative -- -60 -40 sleep 0.1 mousemove_relative -- -60 -40 " +
                    "sleep 0.1 mouseup 1");
  };
  ASSERT_TRUE(drag(0, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(MainWindowShown()) << "moved by a drag outside its shape";

  // A drag on the face moves the window by the pointer's distance (a whole number of blocks).
  std::optional<platform::TPoint> face;
  for (int y = 5; y < 165 && !face; ++y) {
    for (int x = 5; x < 160 && !face; ++x) {
      bool onButton = std::any_of(std::begin(kButtons), std::end(kButtons),
                                  [&](const platform::TRect& b) { return b.Contains(x, y); });
      if (mask.Contains(x, y) && mask.Contains(x + 3, y + 3) && !onButton) {
        face = platform::TPoint{x + 1, y + 1};
      }
    }
  }
  ASSERT_TRUE(face.has_value());
  ASSERT_TRUE(drag(face->X, face->Y));
  mainLeft -= 60;
  mainTop -= 40;
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s)) << "not moved by 120, 80";
  EXPECT_EQ(ShapeLeaks(Shot()), 0);

  // The take: a press on the record button's face records; Stop, Play, and what is played is
  // the levelled take, sample by sample.
  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("scale2-recording.png");
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 8192, 1500ms, 20s));
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), speech);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, speech);
  std::printf("at scale 2 the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, TheUsersScaleOverridesTheDesktopsOnALargerScreen) {
  Start(3072, 2304, "Xft.dpi:\t192\n", 3);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  environment = {{"ORLENVO_SCALE", "3"}};
  Launch({"Rirav"}, {});
  EXPECT_EQ(mainLeft, 1024 - 166);
  EXPECT_EQ(mainTop, 768 - 196);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  SaveShot("scale3-main.png");
  EXPECT_EQ(ShapeLeaks(Shot()), 0);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, AMessageBoxIsTwiceAsLargeInTheMiddleOfTheScreen) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  Launch({"Rirav"}, {}, "/dev/full");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) != 0xFFFFFF; }, 10s));
  std::this_thread::sleep_for(300ms);
  Screenshot box = Shot();
  SaveShot("scale2-message-box.png");
  // The box's face around the middle of the screen: at least as large as twice the smallest
  // box (160 pixels wide), centred on the screen.
  auto face = box.At(1024, 768);
  int left = 1024;
  int right = 1024;
  while (left > 0 && box.At(left - 1, 768) == face) {
    --left;
  }
  while (right < 2047 && box.At(right + 1, 768) == face) {
    ++right;
  }
  EXPECT_GE(right - left + 1, 2 * 160 - 8);
  EXPECT_LE(std::abs((left + right) / 2 - 1024), 4);
  // Its text is drawn at twice its size, not enlarged: some 2 x 2 blocks of the window (which
  // starts at an even place) are not of one colour. Everything else of it is.
  int finer = 0;
  for (int y = 768 - 120; y < 768 + 120; y += 2) {
    for (int x = left - left % 2; x < right; x += 2) {
      uint32_t c = box.At(x, y);
      finer += box.At(x + 1, y) != c || box.At(x, y + 1) != c || box.At(x + 1, y + 1) != c;
    }
  }
  EXPECT_GT(finer, 100);
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) == 0xFFFFFF; }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// A refusal naming a long path, on a laptop's 1280 x 800 screen at either scale: the box's
// text wraps, so the box lies inside the screen, white all round it, some lines high.
class LongMessageEndToEndTest : public ScaledEndToEndTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(LongMessageEndToEndTest, ARefusalNamingALongPathWrapsWithinTheScreen) {
  int boxScale = GetParam();
  Start(1280, 800, "", boxScale);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  environment = {{"ORLENVO_SCALE", std::to_string(boxScale)}};
  // Unwrapped, the name alone would be wider than the screen at scale 1.
  fs::path path = dir;
  for (int i = 0; i < 6; ++i) {
    path /= "a-folder-with-a-rather-long-name-" + std::to_string(i);
  }
  fs::create_directories(path);
  path /= "these are words, not sound.txt";
  std::ofstream(path) << "These are words, not sound.\n";
  ASSERT_GT(path.string().size(), 250u);
  Launch({"Rirav", path.string()}, {});
  const auto face = static_cast<uint32_t>(platform::ColorToRGB(platform::clBtnFace));
  const int middle = screenHeight / 2;
  // The box's face in the middle row: from its left margin to its right one.
  auto faceSpan = [&](const Screenshot& shot) {
    int left = 0;
    while (left < screenWidth && shot.At(left, middle) != face) {
      ++left;
    }
    int right = screenWidth - 1;
    while (right > left && shot.At(right, middle) != face) {
      --right;
    }
    return std::pair{left, right};
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        auto [left, right] = faceSpan(Shot());
        return right - left > screenWidth / 2;
      },
      10s))
      << "no wide box";
  std::this_thread::sleep_for(300ms);
  Screenshot shot = Shot();
  SaveShot("long-message-scale" + std::to_string(boxScale) + ".png");
  auto [left, right] = faceSpan(shot);
  EXPECT_GT(left, 0);
  EXPECT_LT(right, screenWidth - 1);
  EXPECT_EQ(shot.At(0, middle), 0xFFFFFFu);
  EXPECT_EQ(shot.At(screenWidth - 1, middle), 0xFFFFFFu);
  // It fills most of the width the screen offers, and is some lines high, all on the screen.
  EXPECT_GT(right - left + 1, screenWidth * 8 / 10);
  int column = left + 4 * boxScale;  // inside the box's left margin
  int top = middle;
  while (top > 0 && shot.At(column, top - 1) == face) {
    --top;
  }
  int bottom = middle;
  while (bottom < screenHeight - 1 && shot.At(column, bottom + 1) == face) {
    ++bottom;
  }
  EXPECT_GT(top, 0);
  EXPECT_LT(bottom, screenHeight - 1);
  EXPECT_GT(bottom - top + 1, 3 * 14 * boxScale) << "three lines or more";
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor(
      [&] {
        auto [l, r] = faceSpan(Shot());
        return r - l <= screenWidth / 2;
      },
      5s));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, LongMessageEndToEndTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Scale" + std::to_string(param.param);
                         });

// The Windows program under Wine, as a user runs it: orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) in
// the Windows build's own prefix, on a private sound server. The feed speaks into the
// microphone sink, whose monitor is the default source; what the program plays is recorded
// from its sink's monitor. winmm reaches the server's 22050 Hz mono sinks unresampled, so what
// is played is checked sample by sample, all but the first PlaybackSettles of a run. On a busy
// machine Wine's stream to the server now and then runs dry for a few milliseconds and the
// server plays silence meanwhile: such gaps are counted and shown, nothing else may differ.
class WineEndToEndTest : public EndToEndTest {
 protected:
  static constexpr size_t PlaybackSettles = 441;  // 20 ms
  static Hearing Hear(const std::vector<int16_t>& played,
                      const std::function<int16_t(size_t)>& expected, size_t count) {
    return e2e::Hear(played, expected, count, PlaybackSettles);
  }

  void SetUp() override {
    const char* exe = std::getenv("ORLENVO_WINDOWS_PROGRAM");
    if (exe == nullptr || exe[0] == '\0') {
      GTEST_SKIP() << "ORLENVO_WINDOWS_PROGRAM names no orlenvo.exe";
    }
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    program = {ORLENVO_SOURCE_DIR "/cmake/wine-run.sh", exe};
    std::string whyNot;
    sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
    ASSERT_TRUE(sound) << whyNot;
    recorder = audio::testing::MonitorRecorder::Start(whyNot);
    ASSERT_TRUE(recorder) << whyNot;
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    feeder.reset();
    recorder.reset();
    sound.reset();
  }

  // Speech over a soft hum, never silent, with the marks: 15 s, said again and again.
  std::vector<int16_t> Feed() {
    return MarkedFeed::From(Speech("Practice makes perfect. Say it again, slowly."), 15 * 22050);
  }

  // What the sink played from its first sound after `from` up to its last, once `settled`
  // samples have come after that first sound.
  std::vector<int16_t> PlayedAfter(Clock::time_point from, size_t settled) {
    std::optional<size_t> first;
    EXPECT_TRUE(WaitFor(
        [&] {
          first = recorder->FirstNonZeroAfter(from);
          return first && recorder->Size() >= *first + settled;
        },
        30s));
    if (!first) {
      return {};
    }
    std::vector<int16_t> all = recorder->Samples();
    while (all.size() > *first && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
  }

  int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed) {
    return e2e::MatchLevelledFeed(played, feed, PlaybackSettles);
  }

  std::unique_ptr<audio::testing::SoundServer> sound;
  std::unique_ptr<audio::testing::MonitorRecorder> recorder;
  std::unique_ptr<audio::testing::Feeder> feeder;
};

TEST_F(WineEndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> feed = Feed();
  Clock::time_point launched = Clock::now();
  Launch({}, {}, "", true);

  // The intro plays while the splash shows, all of it: 23 buffers, then silence.
  std::vector<int16_t> intro(assets::IntroRoomBytes / 2);
  assets::TDecodeResult decoded = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(intro.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  ASSERT_TRUE(decoded.Complete());
  intro.resize(23 * kBufferSamples);
  // From its first sound to its last.
  auto lead = static_cast<size_t>(
      std::find_if(intro.begin(), intro.end(), [](int16_t v) { return v != 0; }) - intro.begin());
  auto sounding = static_cast<size_t>(
      std::find_if(intro.rbegin(), intro.rend(), [](int16_t v) { return v != 0; }).base() -
      intro.begin() - static_cast<ptrdiff_t>(lead));
  std::vector<int16_t> played = PlayedAfter(launched, intro.size() + 22050);
  Hearing hearing = Hear(
      played, [&](size_t j) { return intro[lead + j]; }, sounding);
  std::printf("the intro: %zu of %zu samples heard, %d gaps of %zu\n", hearing.Heard, sounding,
              hearing.Gaps, hearing.GapSamples);
  EXPECT_EQ(hearing.Heard, sounding);
  EXPECT_EQ(hearing.End, played.size());  // nothing sounds after it

  int splashLeft = (screenWidth - 568) / 2;
  int splashTop = (screenHeight - 372) / 2;
  Screenshot splash = Shot();
  SaveShot("wine-splash.png");
  EXPECT_EQ(PictureMismatches(splash, assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                              splashTop),
            0);
  EXPECT_FALSE(MainWindowShown());
  ClickAt(splashLeft + 209 + 75, splashTop + 224 + 44);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));

  // The user speaks while Record is down.
  std::string whyNot;
  feeder = audio::testing::Feeder::Start(feed, whyNot, audio::testing::SoundServer::MicSink, true);
  ASSERT_TRUE(feeder) << whyNot;
  std::this_thread::sleep_for(300ms);
  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("wine-recording.png");
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  feeder.reset();
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  EXPECT_EQ(MainMismatches(Shot(), kMinButton), 0);  // the minus sign is back

  // Play: the levelled take, whole buffers of it, then silence.
  Clock::time_point playClicked = Clock::now();
  ClickPlay();
  std::this_thread::sleep_for(1000ms);
  SaveShot("wine-playing.png");
  played = PlayedAfter(playClicked, static_cast<size_t>((recordSeconds + 1.5) * 22050));
  int buffers = MatchLevelledFeed(played, feed);
  std::printf("under Wine the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

// The sound server stops answering: Stop gives the Play button back at once, and a run that
// goes on when the server hangs is reported within a few seconds.
TEST_F(WineEndToEndTest, OnAHungSoundServerStopAnswersAtOnceAndARunningTakeIsReported) {
  const platform::TRect playButton = platform::Bounds(8, 59, 105, 52);
  auto playUp = [&] { return MainMismatches(Shot(), playButton) == 0; };
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 20s));

  ClickPlay();  // the intro, 4.3 s of it
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  std::this_thread::sleep_for(300ms);
  sound->Pause();
  ClickStop();
  Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(WaitFor(playUp, 5s)) << "Play stays down while the server hangs";
  double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
  EXPECT_LT(answerMs, 1000.0);

  sound->Resume();
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  sound->Pause();
  // The run cannot go on: a message box says why, and the recorder is idle behind it.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  SaveShot("wine-hung-server-reported.png");
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  // The box goes and Play is up again (the trace of the run stays until the next).
  ASSERT_TRUE(
      WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) == 0 && playUp(); }, 5s));
  sound->Resume();
  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

// No sound server at all: winmm has no device, and Record says so in a message box.
TEST_F(WineEndToEndTest, WithNoSoundDeviceRecordSaysSoAndTheProgramGoesOn) {
  environment = {{"PULSE_SERVER", "unix:/nonexistent/native"}};
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 20s));
  ClickRec();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  SaveShot("wine-no-sound-device.png");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

}  // namespace
